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
    bool captured = false;
    if (form != nullptr) {
        // Always PNG (lossless and small), under the name given: readers find the format from the content.
        const QPixmap picture = form->grab(form->rect());
        captured = !picture.isNull() && picture.save(NativePath(file), "PNG");
    }
    if (!captured) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ATTENTION\r\n\r\nAN ERROR OCCURRED WHILE CREATING BITMAP OF THE SCREEN"),
                    QStringLiteral("NELTA SOFTWARE LAYER REPORT"));
        return 0;
    }
    return HandToViewer(viewerProgram, runViewer, NativePath(file), comment);
}
