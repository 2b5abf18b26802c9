// Drawing the viewer's pages.
#include "DocumentPages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace {

// Lays out a document's pages and paints them through any QPainter, so screen and paper share one
// layout. The constructor loads one picture per page, and paintPage cuts the title and bands off a
// shrinking free rectangle before it fits the picture and comment into the rest; print calls it
// for each page. Sizes are in points times fontScale, and sized() cuts the result to whole pixels,
// at least 1 because QFont refuses 0: 14 points at 96/72 give 18 pixels.
QFont sized(double points, double fontScale, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, static_cast<int>(points * fontScale)));
    font.setBold(bold);
    return font;
}

// Draws wrapped text at the top of the box and returns the height it took.
double drawText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, int alignment) {
    // An empty title or band takes no height, so what follows moves up.
    if (text.isEmpty()) {
        return 0;
    }
    painter.setFont(font);
    // Measured with the same font, box and flags as the drawing below, so the returned height
    // matches the wrapped lines.
    const QRectF used = painter.boundingRect(box, alignment | Qt::TextWordWrap, text);
    painter.drawText(box, alignment | Qt::TextWordWrap, text);
    return used.height();
}

} // namespace

// The loop reads m_document because the parameter has been moved from. A picture that fails to
// load is still appended, as a null image, so a page and its picture keep the same index.
DocumentPages::DocumentPages(ViewerDocument document) : m_document(std::move(document)) {
    for (const ViewerPage& page : m_document.pages) {
        // The format is found from the content: a capture is a PNG picture whatever its name.
        m_pictures.append(QImage(page.imageFile));
    }
}

QStringList DocumentPages::missingPictures() const {
    QStringList missing;
    for (qsizetype i = 0; i < m_pictures.size(); ++i) {
        if (m_pictures.at(i).isNull()) {
            missing << m_document.pages.at(i).imageFile;
        }
    }
    return missing;
}

// index must lie between 0 and pageCount() - 1, since it goes unchecked into both lists. The
// painter's pen, font and hints are saved and restored, so one painter can draw several pages in
// turn.
void DocumentPages::paintPage(QPainter& painter, const QRectF& page, int index, double fontScale) const {
    painter.save();
    painter.setPen(Qt::black);
    const double gap = 8 * fontScale;
    QRectF free = page;

    // Top: title and upper band.
    free.setTop(free.top() + drawText(painter, free, m_document.title, sized(14, fontScale, true), Qt::AlignLeft));
    free.setTop(free.top() + gap / 2);
    free.setTop(free.top() + drawText(painter, free, m_document.upperBand, sized(9, fontScale), Qt::AlignLeft));
    // The line is at least one unit wide: at 96/72 the half scale is 0.67 and becomes 1, while at
    // 600 dpi it is about 4.2.
    painter.setPen(QPen(Qt::darkGray, std::max(1.0, fontScale / 2)));
    painter.drawLine(QPointF(free.left(), free.top() + gap / 2), QPointF(free.right(), free.top() + gap / 2));
    painter.setPen(Qt::black);
    free.setTop(free.top() + gap);

    // Bottom: footer with the page number, and the lower band above it.
    const QFont small = sized(8, fontScale);
    const QString number = QStringLiteral("%1 / %2").arg(index + 1).arg(pageCount());
    const double footerHeight = QFontMetricsF(small).height() * 1.4;
    const QRectF footer(free.left(), free.bottom() - footerHeight, free.width(), footerHeight);
    painter.setFont(small);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, m_document.footer);
    painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom, number);
    free.setBottom(footer.top() - gap);
    if (!m_document.lowerBand.isEmpty()) {
        painter.setFont(sized(9, fontScale));
        // The band stands on the footer, so its height must be known before its top can be placed.
        const QRectF band = painter.boundingRect(free, Qt::AlignLeft | Qt::TextWordWrap, m_document.lowerBand);
        painter.drawText(QRectF(free.left(), free.bottom() - band.height(), free.width(), band.height()),
                         Qt::AlignLeft | Qt::TextWordWrap, m_document.lowerBand);
        free.setBottom(free.bottom() - band.height() - gap);
    }

    // The comment under the picture, and the picture in the space left.
    const ViewerPage& content = m_document.pages.at(index);
    const QFont commentFont = sized(11, fontScale, true);
    painter.setFont(commentFont);
    // The comment is measured before the picture is placed, so that the picture box leaves room
    // for it and one gap.
    const QRectF comment = content.comment.isEmpty()
                               ? QRectF()
                               : painter.boundingRect(free, Qt::AlignHCenter | Qt::TextWordWrap, content.comment);
    const double commentHeight = comment.isNull() ? 0 : comment.height() + gap;
    // A comment taller than the free space would make the height negative; it is held at 0.
    const QRectF pictureBox(free.left(), free.top(), free.width(), std::max(0.0, free.height() - commentHeight));
    const QImage& picture = m_pictures.at(index);
    QRectF drawn = pictureBox;
    if (picture.isNull()) {
        painter.setFont(sized(10, fontScale));
        painter.drawRect(pictureBox);
        painter.drawText(pictureBox, Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Immagine non disponibile:\n") + content.imageFile);
    } else {
        // The picture is shrunk or enlarged to fit, keeping its proportions. In a box of 680 by
        // 850, a picture of 500 by 1000 becomes 425 by 850 and starts 127.5 from the left edge.
        const QSizeF size = QSizeF(picture.size()).scaled(pictureBox.size(), Qt::KeepAspectRatio);
        drawn = QRectF(pictureBox.left() + (pictureBox.width() - size.width()) / 2, pictureBox.top(), size.width(),
                       size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(drawn, picture);
    }
    if (!content.comment.isEmpty()) {
        painter.setFont(commentFont);
        // Placed under the picture as drawn, not at the bottom of its box, so it stays close to a
        // wide, low picture. With no picture it goes under the frame.
        painter.drawText(QRectF(free.left(), drawn.bottom() + gap, free.width(), comment.height()),
                         Qt::AlignHCenter | Qt::TextWordWrap, content.comment);
    }
    painter.restore();
}

void DocumentPages::print(QPrinter& printer) const {
    QPainter painter;
    // Nothing is reported to the caller here; ViewerWindow::savePdf therefore tries the printer
    // itself first.
    if (!painter.begin(&printer)) {
        return;
    }
    // Point sizes in device pixels of the printer.
    const double fontScale = printer.resolution() / 72.0;
    for (int i = 0; i < pageCount(); ++i) {
        // begin has already opened the first sheet, so newPage comes only between pages: three
        // pages need two calls.
        if (i > 0) {
            printer.newPage();
        }
        // The painter's origin is the top left corner of the printable area.
        paintPage(painter, QRectF(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size()), i, fontScale);
    }
    painter.end();
}
