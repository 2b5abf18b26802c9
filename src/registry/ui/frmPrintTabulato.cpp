// The print panel of the registry's listing and the listing's print preview.
#include "registry/ui/frmPrintTabulato.h"

#include "context/AppContext.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "core/UserOutputPath.h"
#include "registry/ui/ListingOutput.h"
#include "registry/ui/frmMettiInClipBoard.h"
#include "ui/ControlNames.h"
#include "ui/Sounds.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kEventSoundRefused = 4;

// Tells the user why AnteprimaTabulato stops. The sound comes after the panel call and depends on
// the SuonoAudio setting, so the text is the part that must carry the message.
void refuse(AppContext& context, const QString& text) {
    ShowOkPanel(kColourNone, text);
    if (SettingIsTrue(context.settings().SuonoAudio)) {
        PlayEventSound(kEventSoundRefused);
    }
}

// Shows the print panel; true when the user asked for the preview.
bool previewAsked(AppContext& context, QTableView& grid, QWidget& owner) {
    // The panel is a local object, so its answer is read after openModalPanel returns and before
    // the panel is destroyed. The answer is the panel's own flag, which starts as cancelled, and
    // not the dialog's result code.
    frmPrintTabulato panel(context, grid, &owner);
    openModalPanel(panel);
    return !panel.printCancelled();
}

} // namespace

frmPrintTabulato::frmPrintTabulato(AppContext& context, QTableView& grid, QWidget* parent)
    : QoPanel(QStringLiteral("frmPrintTabulato"), parent), m_context(context), m_grid(grid) {
    // No caption, fixed border, no control box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setSizeTwips(6885, 5940);

    lbTesto = listingPanelText(
        *this, QStringLiteral("E' possibile ottenere una stampa cartacea della tabella dati attualmente visualizzata"));
    Image1 = listingPanelPicture(*this, QStyle::SP_FileDialogDetailedView, QStringLiteral("Tabulate printing panel"));

    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("ANTEPRIMA STAMPA"), this);
    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("ESPORTA IN MEMORIA"), this);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), this);
    Command2->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(lbTesto);
    layout->addStretch();
    for (QPushButton* button : {Command2, Command3, Command1}) {
        layout->addWidget(button);
    }

    // The flag is cleared before accept(), because previewAsked reads it as soon as the modal run
    // ends. Without this line an accepted panel would still count as cancelled.
    connect(Command2, &QPushButton::clicked, this, [this] {
        m_printCancelled = false;
        accept();
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        m_printCancelled = true;
        reject();
    });
    // Leaves m_printCancelled alone and does not close this panel: once the clipboard panel is
    // gone, the user is back here and can still ask for the preview.
    connect(Command3, &QPushButton::clicked, this, [this] {
        frmMettiInClipBoard clipboard(m_context, m_grid, this);
        openModalPanel(clipboard);
    });
}

void frmPrintTabulato::onActivate() {
    centreOnOwner(*this);
}

QStringList listingHeader(const QString& browserCaption, const QDateTime& moment) {
    return {browserCaption, QString(), QStringLiteral(" Tabulato [Registro QO-TARN] del : ") + generalDateText(moment)};
}

// The two literals each bring a space, so the title reads "QO-TARN", two spaces, then "Processore
// tabulati (" with the moment and a closing bracket.
QString listingPreviewTitle(const QDateTime& moment) {
    return QStringLiteral("QO-TARN ") + QStringLiteral(" Processore tabulati (") + generalDateText(moment) +
           QStringLiteral(")");
}

// Checks the printer and the grid, reads the listing once and runs the preview modally. The
// printer is declared before the preview, which holds a pointer to it, so it is destroyed after
// it.
void openListingPreview(const Installation& installation, QTableView& grid, QWidget& owner, const QStringList& header) {
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) {
        ShowOkPanel(kColourNone, QStringLiteral("Spiacente, la periferica di stampa è attualmente occupata!"));
        desktopService().beep();
        return;
    }
    // AnteprimaTabulato has already refused a hidden grid, but StampaTabulato comes here without a
    // check of its own, so the test is needed for that path.
    if (!grid.isVisible()) {
        ShowOkPanel(kColourNone, QStringLiteral("Spiacente, la griglia dati non è visualizzata quindi non prevede la "
                                                "anteprima di stampa del tabulato. Grazie"));
        return;
    }
    // One reading of the whole listing for every repaint of the preview and for the print itself.
    const ListingTable listing = listingOf(grid);
    QPrintPreviewDialog preview(&printer, &owner);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(listingPreviewTitle(now()));
    // The lambda holds the installation, the listing and the header by reference. That works
    // because openModalPanel keeps this function running while the preview is open; a preview that
    // outlived the call would paint from dead objects.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&installation, &listing, &header](QPrinter* target) {
                         // A print into a file: nothing is painted, so nothing is made, where the installation's
                         // own files lie.
                         if (const QString file = target->outputFileName(); !file.isEmpty()) {
                             if (const Status allowed = checkUserOutputPath(installation, file); !allowed) {
                                 ShowOkPanel(kColourRed, QStringLiteral("STAMPA SU FILE NON ESEGUITA") +
                                                             QStringLiteral("\r\n") + allowed.error());
                                 return;
                             }
                         }
                         // Reached when the output has no file name, as with a real printer or the
                         // preview on screen, or when the file's path has passed the check.
                         paintListing(*target, listing, header);
                     });
    openModalPanel(preview);
}

// Refuses in a fixed order, first a grid without a model or rows, then a hidden one, before a
// panel opens. The header's moment is taken before the print panel shows, while the preview's
// title takes its own later.
void AnteprimaTabulato(AppContext& context, QTableView& grid, QWidget& owner, const QString& browserCaption) {
    // A grid whose model fetches its rows lazily may not have fetched any yet: it has rows when it can fetch them.
    QAbstractItemModel* model = grid.model();
    // The null test comes first because the grid may have no model. Fetching here lets the row
    // count below tell an empty list from one that has not been loaded yet.
    if (model != nullptr && model->rowCount() == 0 && model->canFetchMore(QModelIndex())) {
        model->fetchMore(QModelIndex());
    }
    if (model == nullptr || model->rowCount() == 0) {
        refuse(context, QStringLiteral("Spiacente, la griglia dati non contiene righe utili, quindi la anteprima di "
                                       "stampa del tabulato non è disponibile. Grazie"));
        return;
    }
    if (!grid.isVisible()) {
        refuse(context, QStringLiteral("Spiacente, la griglia dati non è visualizzata quindi la anteprima di stampa "
                                       "del tabulato non è disponibile. Grazie"));
        return;
    }
    const QStringList header = listingHeader(browserCaption, now());
    if (previewAsked(context, grid, owner)) {
        openListingPreview(context.installation(), grid, owner, header);
    }
}

// Unlike AnteprimaTabulato this does not test for rows. The empty header is a temporary, yet it
// lives until openListingPreview returns, which covers the references the preview's lambda holds.
void StampaTabulato(AppContext& context, QTableView& grid, QWidget& owner) {
    if (previewAsked(context, grid, owner)) {
        openListingPreview(context.installation(), grid, owner, {});
    }
}
