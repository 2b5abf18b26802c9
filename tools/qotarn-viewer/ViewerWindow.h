// The viewer's window: the pages of the document as white sheets, and the buttons for print preview, printing,
// saving as PDF and closing.
#pragma once

#include "DocumentPages.h"

#include <QWidget>

class QPrinter;

class ViewerWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ViewerWindow(DocumentPages pages, QWidget* parent = nullptr);

    // Writes the document into a PDF file; false when the file cannot be written.
    [[nodiscard]] static bool savePdf(const DocumentPages& pages, const QString& path);
    // The printer set up as every output of the viewer is: A4 portrait, 15 mm margins, the document's title.
    static void preparePrinter(QPrinter& printer, const DocumentPages& pages);

private:
    void preview();
    void printDocument();
    void saveAsPdf();

    DocumentPages m_pages;
};
