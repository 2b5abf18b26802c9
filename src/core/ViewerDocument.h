// The viewer's command file as the viewer and printing module reads it: the section "[Documento]" that the screen
// capture writes (HandToViewer) with the document's title, its pictures with their comments, and the footer.
#pragma once

#include "base/Result.h"

#include <QList>
#include <QString>

struct ViewerPage {
    QString imageFile; // FileImmagineN, as written
    QString comment;   // CommentoImmagineN
};

struct ViewerDocument {
    QString title;     // TitoloDocumento
    QString skin;      // SkinPannelloConPath
    QString footer;    // TestoNotePiePagina
    QString upperBand; // TestoCartiglioSup
    QString lowerBand; // TestoCartiglioInf
    QList<ViewerPage> pages;
};

// Reads the command file. Fails, with one line that names the file and what is wrong, when the file is missing or
// unreadable, has no [Documento] section, announces no page or a number of pages that is not a whole number from
// 1 to 99, is of a kind other than IMG, or names no picture for one of its pages.
[[nodiscard]] Result<ViewerDocument> readViewerCommandFile(const QString& path);
