// The screen capture for printing: a form's client area into a picture file handed to the viewer module.
#pragma once

#include <QString>

class QWidget;

// Captures the form's client area into bitmapFile ("immagine.bmp" in the spool folder when empty), always as a PNG
// picture whatever the name, then writes the viewer's command file and, with runViewer, starts the viewer
// (HandToViewer). A failed capture shows the system's message and returns 0; a failure
// of the hand-over returns 99 silently; 0 otherwise.
int ScreenShotToFile(QWidget* form, const QString& viewerProgram, bool runViewer, const QString& bitmapFile,
                     const QString& comment);
