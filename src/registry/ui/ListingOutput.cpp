// The listing of the registry's grid: reading it from the view, its text and its printed pages.
#include "registry/ui/ListingOutput.h"

#include "ui/ControlNames.h"
#include "ui/PanelSupport.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <numeric>

namespace {

constexpr int kFontPoints = 8;
constexpr int kCellPadding = 4; // device pixels at 72 dpi, scaled below

// The value as the view shows it: through its delegate's text when it has one (dates and numbers in the view's
// locale), else the value's text. A view writes numbers without group separators (its items' locale omits them),
// so the listing does too: a patient number reads 322148438 on paper as on screen.
QString shownText(QTableView& grid, const QModelIndex& index, const QLocale& locale) {
    const QVariant value = index.data(Qt::DisplayRole);
    if (const auto* delegate = qobject_cast<QStyledItemDelegate*>(grid.itemDelegateForIndex(index))) {
        return delegate->displayText(value, locale);
    }
    return value.toString();
}

QString oneLine(QString text) {
    for (QChar& c : text) {
        // The view shows a line break as a line separator: each is a blank in a one-line field.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

} // namespace

ListingTable listingOf(QTableView& grid) {
    ListingTable listing;
    QAbstractItemModel* model = grid.model();
    if (model == nullptr) {
        return listing;
    }
    while (model->canFetchMore(QModelIndex())) {
        const int before = model->rowCount();
        model->fetchMore(QModelIndex());
        if (model->rowCount() == before && model->canFetchMore(QModelIndex())) {
            break; // a model that promises rows it never gives must not hold the program
        }
    }
    const QHeaderView* header = grid.horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !grid.isColumnHidden(logical)) {
            columns << logical;
            listing.captions << model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
            listing.widths << std::max(grid.columnWidth(logical), 1);
        }
    }
    QLocale locale = grid.locale();
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const int rowCount = model->rowCount();
    listing.rows.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        if (grid.isRowHidden(row)) {
            continue;
        }
        QStringList fields;
        fields.reserve(columns.size());
        for (const int column : columns) {
            fields << shownText(grid, model->index(row, column), locale);
        }
        listing.rows << fields;
    }
    return listing;
}

QString listingText(const ListingTable& listing) {
    const QString lineEnd = QStringLiteral("\r\n");
    auto line = [](const QStringList& fields) {
        QStringList cleaned;
        cleaned.reserve(fields.size());
        for (const QString& field : fields) {
            cleaned << oneLine(field);
        }
        return cleaned.join(QLatin1Char('\t'));
    };
    QString text = line(listing.captions) + lineEnd;
    for (const QStringList& row : listing.rows) {
        text += line(row) + lineEnd;
    }
    return text;
}

int paintListing(QPagedPaintDevice& device, const ListingTable& listing, const QStringList& header) {
    QPainter painter(&device);
    if (!painter.isActive()) {
        return 0;
    }
    QFont font = painter.font();
    font.setPointSize(kFontPoints);
    painter.setFont(font);
    const QFontMetrics metrics(font, &device);
    const int lineHeight = metrics.lineSpacing();
    const int padding = kCellPadding * device.logicalDpiX() / 72;
    const QRect page(0, 0, device.width(), device.height());

    // Column widths: the view's, scaled to the page width.
    const int viewWidth = std::max(1, std::accumulate(listing.widths.begin(), listing.widths.end(), 0));
    QList<int> lefts;
    QList<int> widths;
    int left = 0;
    for (const int width : listing.widths) {
        const int scaled = static_cast<int>(static_cast<qint64>(width) * page.width() / viewWidth);
        lefts << left;
        widths << scaled;
        left += scaled;
    }
    auto drawRow = [&](const QStringList& fields, int top, bool bold) {
        QFont rowFont = font;
        rowFont.setBold(bold);
        painter.setFont(rowFont);
        for (qsizetype i = 0; i < fields.size() && i < widths.size(); ++i) {
            const QRect cell(lefts[i] + padding / 2, top, std::max(widths[i] - padding, 1), lineHeight);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(oneLine(fields[i]), Qt::ElideRight, cell.width()));
        }
        painter.setFont(font);
    };

    int pages = 0;
    qsizetype next = 0;
    do {
        if (pages > 0 && !device.newPage()) {
            break;
        }
        ++pages;
        int top = page.top();
        for (const QString& line : header) {
            painter.drawText(QRect(page.left(), top, page.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                             line);
            top += lineHeight;
        }
        if (!header.isEmpty()) {
            top += lineHeight / 2;
        }
        drawRow(listing.captions, top, true);
        top += lineHeight;
        painter.drawLine(page.left(), top, page.right(), top);
        top += lineHeight / 4;
        // At least one row per page, however small the page, so that the listing always ends.
        bool first = true;
        while (next < listing.rows.size() && (first || top + lineHeight <= page.bottom())) {
            drawRow(listing.rows[next], top, false);
            top += lineHeight;
            ++next;
            first = false;
        }
    } while (next < listing.rows.size());
    painter.end();
    return pages;
}

QLabel* listingPanelText(QWidget& panel, const QString& text) {
    auto* label = new QLabel(text, &panel);
    nameControl(label, QStringLiteral("lbTesto"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* listingPanelPicture(QWidget& panel, QStyle::StandardPixmap icon, const QString& tooltip) {
    auto* picture = new QLabel(&panel);
    nameControl(picture, QStringLiteral("Image1"), tooltip);
    picture->setToolTip(tooltip);
    picture->setPixmap(panel.style()->standardIcon(icon).pixmap(twips(960), twips(960)));
    picture->setAlignment(Qt::AlignCenter);
    return picture;
}
