// The panel gallery: renders the program's panels, filled with sample data, into PNG files so that anyone can look
// at the program without clicking through it. Needs a QApplication (the offscreen platform will do).
#pragma once

#include <QString>
#include <QStringList>

struct GalleryResult {
    bool ok = false;
    QString error;
    QStringList files; // the PNG files written
    // Controls of the panels shown that assistive technology and outside drivers cannot tell by name, as
    // "panel: class objectName" lines.
    QStringList unnamedControls;
    // Labels of the panels shown that assistive technology reads as something else than the text they show, as
    // "panel: objectName: read as ..., shows ..." lines.
    QStringList misreadLabels;
};

// Renders every panel into outputFolder (created when missing), with the skin in use of the current settings.
[[nodiscard]] GalleryResult renderPanelGallery(const QString& outputFolder);
