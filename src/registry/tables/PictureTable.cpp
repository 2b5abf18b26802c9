// The attached pictures' folder.
#include "registry/tables/PictureTable.h"

#include <QDir>

QString attachedImageFolder(const QString& systemFolder) {
    return QDir(systemFolder).filePath(QStringLiteral("immagini"));
}
