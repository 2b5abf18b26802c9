// The pages of a viewer document as they are drawn on the screen, in the print preview, on the printer and into a
// PDF file: the title and upper band at the top, the picture scaled to fit with its comment beneath, the lower
// band, and the footer with the page number at the bottom.
#pragma once

#include "core/ViewerDocument.h"

#include <QImage>
#include <QList>

class QPainter;
class QPrinter;
class QRectF;

class DocumentPages {
public:
    // Loads the pictures of the document; a picture that cannot be loaded is drawn as a note naming its file.
    explicit DocumentPages(ViewerDocument document);

    [[nodiscard]] const ViewerDocument& document() const { return m_document; }
    [[nodiscard]] int pageCount() const { return static_cast<int>(m_document.pages.size()); }
    // The files of the pictures that could not be loaded.
    [[nodiscard]] QStringList missingPictures() const;

    // Draws page index (0-based) into the rectangle, in the painter's units; fontScale turns point sizes into
    // those units.
    void paintPage(QPainter& painter, const QRectF& page, int index, double fontScale) const;
    // Prints every page, one sheet each.
    void print(QPrinter& printer) const;

private:
    ViewerDocument m_document;
    QList<QImage> m_pictures;
};
