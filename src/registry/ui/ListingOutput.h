// The registry's listing ("tabulato") taken from the grid that shows it: the visible columns in the order the
// view shows them, with their captions, and every row the view does not hide, as the view shows each value. The
// listing grid's model fetches its rows as they are shown; the listing fetches the rest first, so that a print or a
// copy holds the whole list and not only the rows scrolled into view.
//
// From it: the plain text the clipboard receives, and the printed pages (a header, the captions and the rows,
// repeated captions on every page).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStyle>

class QLabel;
class QPagedPaintDevice;
class QTableView;
class QWidget;

struct ListingTable {
    QStringList captions;
    QList<int> widths; // the columns' widths in the view, in pixels
    QList<QStringList> rows;
};

// The listing of the grid (fetching every row its model can still fetch).
[[nodiscard]] ListingTable listingOf(QTableView& grid);

// The text form: the captions, then one line per row, fields separated by a tab, every line ended by CR LF. A tab
// or line break inside a value becomes a blank, so each row stays one line of the text.
[[nodiscard]] QString listingText(const ListingTable& listing);

// Paints the listing on the pages of the device (a printer, a PDF writer): on every page the header lines
// centred (none when empty), the captions and as many rows as fit; column widths follow the view's, scaled to the
// page width. An empty listing gives one page with its header and captions. Returns the number of pages.
int paintListing(QPagedPaintDevice& device, const ListingTable& listing, const QStringList& header);

// The parts the listing's panels share: the centred explanation text "lbTesto" and the picture "Image1" with its
// tooltip (which also names it for assistive technology).
[[nodiscard]] QLabel* listingPanelText(QWidget& panel, const QString& text);
[[nodiscard]] QLabel* listingPanelPicture(QWidget& panel, QStyle::StandardPixmap icon, const QString& tooltip);
