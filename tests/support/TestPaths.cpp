// Paths of the source tree.
#include "support/TestPaths.h"

QString sourcePath(const QString& relative) {
    return QStringLiteral(QOTARN_SOURCE_DIR "/") + relative;
}
