// The print panel frmPrintTabulato of the registry's listing, and the two ways the browser prints the listing: the
// picture button "tabulato della griglia casi" (checks the grid, puts the browser's caption and the moment in the
// header) and the toolbar button "Stampa tabulato". When the panel is left with "ANTEPRIMA STAMPA", Qt's print
// preview of the listing opens under the system's title "QO-TARN  Processore tabulati (<moment>)"; printing and
// saving as PDF are done from there (never onto a file of the installation). "ESPORTA IN MEMORIA" opens the clipboard
// panel over the print panel.
//
//     AnteprimaTabulato(context, *GrigliaDati, browser, browser.windowTitle());
#pragma once

#include "ui/PanelSupport.h"

#include <QDateTime>
#include <QStringList>

class AppContext;
class Installation;
class QLabel;
class QPushButton;
class QTableView;

class frmPrintTabulato final : public QoPanel {
    Q_OBJECT
public:
    frmPrintTabulato(AppContext& context, QTableView& grid, QWidget* parent = nullptr);

    // Set while the panel is open; "ANTEPRIMA STAMPA" clears it, "CHIUDI" (or any other close) leaves it set.
    [[nodiscard]] bool printCancelled() const { return m_printCancelled; }

    QLabel* lbTesto;
    QLabel* Image1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command1;

protected:
    void onActivate() override;

private:
    AppContext& m_context;
    QTableView& m_grid;
    bool m_printCancelled = true;
};

// The picture button's print preview: refuses an empty or hidden grid (with the event sound when sounds are on),
// puts the browser's caption, a blank line and the moment in the header, shows the print panel and, unless it was
// cancelled, the preview.
void AnteprimaTabulato(AppContext& context, QTableView& grid, QWidget& owner, const QString& browserCaption);
// The toolbar button's print: the print panel and, unless it was cancelled, the preview (no header).
void StampaTabulato(AppContext& context, QTableView& grid, QWidget& owner);

// The header lines the picture button gives the listing at the moment.
[[nodiscard]] QStringList listingHeader(const QString& browserCaption, const QDateTime& moment);
// The title of the preview window at the moment.
[[nodiscard]] QString listingPreviewTitle(const QDateTime& moment);
// Opens Qt's print preview of the listing with the header lines (modally, through openModalPanel). Qt's preview
// lets the print dialog choose a PDF file and gives no say on it; the file is checked (checkUserOutputPath) when the
// listing is asked to paint into it, and one of the installation's own is refused before a page is painted, so it
// is never made.
void openListingPreview(const Installation& installation, QTableView& grid, QWidget& owner, const QStringList& header);
