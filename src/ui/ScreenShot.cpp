// The screen capture for printing.
#include "ui/ScreenShot.h"

#include "core/Installation.h"
#include "core/MessagePanels.h"
#include "core/Utilities.h"

#include <QPixmap>
#include <QWidget>

int ScreenShotToFile(QWidget* form, const QString& viewerProgram, bool runViewer, const QString& bitmapFile,
                     const QString& comment) {
    const QString file = bitmapFile.isEmpty() ? DefaultScreenShotFile() : bitmapFile;
    const bool png = file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    bool captured = false;
    if (form != nullptr) {
        const QPixmap picture = form->grab(form->rect());
        captured = !picture.isNull() && picture.save(NativePath(file), png ? "PNG" : "BMP");
    }
    if (!captured) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ATTENTION\r\n\r\nAN ERROR OCCURRED WHILE CREATING BITMAP OF THE SCREEN"),
                    QStringLiteral("NELTA SOFTWARE LAYER REPORT"));
        return 0;
    }
    return HandToViewer(viewerProgram, runViewer, NativePath(file), comment);
}
