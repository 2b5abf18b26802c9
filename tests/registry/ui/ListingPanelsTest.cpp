// The listing of the registry's grid and its three panels, on a temporary program folder with the scripted
// presenter: the listing's columns, rows and texts (a lazy model fetched to its end), its printed pages, the column
// chooser, the print panel with the two print flows and the preview's title, and the clipboard panel with its
// work file, its question and its failure; a print into a file of the installation refused.
#include "core/Settings.h"
#include "core/Utilities.h"
#include "registry/ui/ListingOutput.h"
#include "registry/ui/frmMettiInClipBoard.h"
#include "registry/ui/frmPrintTabulato.h"
#include "registry/ui/frmSelettoreColonneGriglia.h"
#include "support/PanelTest.h"
#include "ui/PanelSupport.h"

#include <QAbstractTableModel>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The pages of a PDF file: its page objects.
int pdfPageCount(const QByteArray& pdf) {
    // The character after the name is part of each pattern so that the page tree's own object,
    // "/Type /Pages", is not counted as a page.
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page/") +
                            pdf.count("/Type /Page "));
}

// A grid model that hands its rows over in slices as a view asks for them, as the browser's patient grid does.
class SlicedModel final : public QAbstractTableModel {
public:
    explicit SlicedModel(int total) : m_total(total) {}
    // Reports only the rows handed over so far, not m_total, so a reader that trusts this count
    // without fetching sees a shortened table.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_fetched; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        // The first column counts from 1 and the second from 0: the last of 95 rows reads 95 and
        // "Caso 94".
        return index.column() == 0 ? QVariant(index.row() + 1) : QVariant(QStringLiteral("Caso %1").arg(index.row()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return QAbstractTableModel::headerData(section, orientation, role);
        }
        return section == 0 ? QStringLiteral("N.") : QStringLiteral("Cognome");
    }
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && m_fetched < m_total; }
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid()) {
            return;
        }
        // The last slice may be short: 95 rows come as nine slices of 10 and one of 5, the last
        // announced as rows 90 to 94. Call this only while canFetchMore is true; with nothing
        // left, the announced range would end before it begins.
        const int more = std::min(kSlice, m_total - m_fetched);
        // The model must announce the new rows before its row count grows, and close the
        // announcement afterwards, or the attached views lose track of the rows.
        beginInsertRows({}, m_fetched, m_fetched + more - 1);
        m_fetched += more;
        endInsertRows();
    }

private:
    static constexpr int kSlice = 10;
    int m_total;
    int m_fetched = 0;
};

// Gives each test a shown grid of three cases and four columns, and a spool folder for the
// clipboard panel's work file. Tests hide, move or replace columns and grids from there.
class ListingPanelsTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be looked for
        // here before going on.
        ASSERT_FALSE(HasFatalFailure());
        settings().SuonoAudio = QStringLiteral("0");
        ASSERT_TRUE(QDir().mkpath(SpoolFolder()));

        m_model.setHorizontalHeaderLabels(
            {QStringLiteral("Numero"), QStringLiteral("Cognome"), QStringLiteral("Nome"), QStringLiteral("Età")});
        // The values carry what a text listing can get wrong: accented letters, a tab inside a
        // surname and a line break inside a name.
        const QList<QStringList> cases{
            {QStringLiteral("12"), QStringLiteral("Èrcoli"), QStringLiteral("Anna"), QStringLiteral("34")},
            {QStringLiteral("7"), QStringLiteral("De\tLuca"), QStringLiteral("Maria\nRosa"), QStringLiteral("41")},
            {QStringLiteral("3"), QStringLiteral("Rossi"), QStringLiteral("Lia"), QStringLiteral("28")}};
        for (const QStringList& fields : cases) {
            QList<QStandardItem*> items;
            for (const QString& field : fields) {
                items << new QStandardItem(field);
            }
            // The model takes ownership of the items, so nothing here deletes them.
            m_model.appendRow(items);
        }
        m_grid.setModel(&m_model);
        // The print flows refuse a grid that is not on screen, so the grid has to be shown.
        m_grid.show();
    }

    // The moment the test clock shows, as the panels write it.
    static QString momentText() { return QStringLiteral("07/03/2024 09:05:04"); }

    // Declared before the grid so that it is destroyed after it: the view never outlives its
    // model.
    QStandardItemModel m_model;
    QTableView m_grid;
};

TEST_F(ListingPanelsTest, ListingHoldsTheVisibleColumnsInViewOrderAndTheShownRows) {
    // moveSection counts positions on screen, while setColumnHidden takes the model's column
    // number. Column 3 is therefore still "Età" after the move, and the order left is Nome,
    // Numero, Cognome.
    m_grid.horizontalHeader()->moveSection(2, 0); // Nome dragged before Numero
    m_grid.setColumnHidden(3, true);
    m_grid.setRowHidden(2, true);
    const ListingTable listing = listingOf(m_grid);
    EXPECT_EQ(listing.captions,
              (QStringList{QStringLiteral("Nome"), QStringLiteral("Numero"), QStringLiteral("Cognome")}));
    // One width for each listed column; the hidden one has none.
    EXPECT_EQ(listing.widths.size(), 3);
    ASSERT_EQ(listing.rows.size(), 2);
    EXPECT_EQ(listing.rows[0], (QStringList{QStringLiteral("Anna"), QStringLiteral("12"), QStringLiteral("Èrcoli")}));
    // A tab or a line break in a value never breaks the text's lines or fields.
    EXPECT_EQ(listingText(listing).toStdString(), QStringLiteral("Nome\tNumero\tCognome\r\n"
                                                                 "Anna\t12\tÈrcoli\r\n"
                                                                 "Maria Rosa\t7\tDe Luca\r\n")
                                                      .toStdString());
}

TEST_F(ListingPanelsTest, ListingWritesNumbersAsTheGridShowsThemWithoutGroupSeparators) {
    QStandardItemModel numbers;
    numbers.setHorizontalHeaderLabels({QStringLiteral("Num. Paziente"), QStringLiteral("Età")});
    auto* number = new QStandardItem;
    // Stored as a number and not as text, since only a number is subject to the locale's
    // formatting.
    number->setData(QVariant::fromValue<qlonglong>(322148438), Qt::DisplayRole);
    auto* age = new QStandardItem;
    age->setData(1234, Qt::DisplayRole);
    numbers.appendRow({number, age});
    QTableView grid;
    // Formatted by this locale the values would read 322,148,438 and 1,234, so a listing that used
    // it would fail the comparison below.
    grid.setLocale(QLocale(QLocale::English, QLocale::UnitedStates)); // a locale that groups thousands
    grid.setModel(&numbers);
    grid.show();
    const ListingTable listing = listingOf(grid);
    ASSERT_EQ(listing.rows.size(), 1);
    EXPECT_EQ(listing.rows[0], (QStringList{QStringLiteral("322148438"), QStringLiteral("1234")}));
    EXPECT_EQ(listingText(listing), QStringLiteral("Num. Paziente\tEtà\r\n322148438\t1234\r\n"));
}

TEST_F(ListingPanelsTest, ListingFetchesEveryRowOfALazyModel) {
    SlicedModel lazy(95);
    QTableView grid;
    grid.setModel(&lazy);
    // Kept small so that the view has no need of all 95 rows.
    grid.resize(200, 100);
    grid.show();
    // Guards the test itself: had the view already fetched everything, the listing could pass
    // without fetching a row.
    ASSERT_LT(lazy.rowCount(), 95) << "the view alone fetches only what it shows";
    const ListingTable listing = listingOf(grid);
    ASSERT_EQ(listing.rows.size(), 95);
    EXPECT_EQ(listing.rows.back(), (QStringList{QStringLiteral("95"), QStringLiteral("Caso 94")}));
}

TEST_F(ListingPanelsTest, PrintedPagesHoldEveryRow) {
    // Returns the page count that paintListing reports, and through pdfPages the count found in
    // the finished file, so the two can be compared.
    auto pagesOf = [](const ListingTable& listing, const QStringList& header, int* pdfPages) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        int pages = 0;
        {
            // The inner block ends the writer before the buffer is read, so no part of the PDF is
            // still waiting to be written.
            QPdfWriter writer(&pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            pages = paintListing(writer, listing, header);
        }
        *pdfPages = pdfPageCount(pdf.data());
        return pages;
    };
    ListingTable listing = listingOf(m_grid);
    const QStringList header = listingHeader(QStringLiteral("REGISTRO"), testMoment());
    EXPECT_EQ(header, (QStringList{QStringLiteral("REGISTRO"), QString(),
                                   QStringLiteral(" Tabulato [Registro QO-TARN] del : ") + momentText()}));
    int pdfPages = 0;
    EXPECT_EQ(pagesOf(listing, header, &pdfPages), 1);

    // A copy, taken before the rows are cleared, to fill the long listings below.
    const QStringList row = listing.rows.front();
    listing.rows.clear();
    EXPECT_EQ(pagesOf(listing, {}, &pdfPages), 1) << "an empty listing still prints its captions";

    for (int i = 0; i < 400; ++i) {
        listing.rows << row;
    }
    const int many = pagesOf(listing, header, &pdfPages);
    EXPECT_GT(many, 2);
    // The reported count must match the pages really in the file.
    EXPECT_EQ(pdfPages, many);
    for (int i = 0; i < 400; ++i) {
        listing.rows << row;
    }
    // The last page may be only partly filled, hence the 1 taken off. If 400 rows need 9 pages and
    // barely begin the ninth, 800 rows need 17 and not 18.
    EXPECT_GE(pagesOf(listing, header, &pdfPages), 2 * many - 1) << "twice the rows, about twice the pages";
}

TEST_F(ListingPanelsTest, ColumnChooserShowsAndHidesTheGridsColumns) {
    // Hidden before the chooser is made, so the chooser has to read the grid's present state
    // instead of starting with every box ticked.
    m_grid.setColumnHidden(1, true);
    frmSelettoreColonneGriglia chooser(context(), m_grid);
    EXPECT_EQ(chooser.objectName(), QStringLiteral("frmSelettoreColonneGriglia"));
    EXPECT_EQ(chooser.lbTitolo->text(), QStringLiteral("SELEZIONE VISIBILITA' COLONNE DELLA TABELLA DATI"));
    EXPECT_EQ(chooser.Command1->text(), QStringLiteral("COMPLETA"));
    EXPECT_EQ(chooser.cmdRegistra->text(), QStringLiteral("PROCEDI"));
    ASSERT_EQ(chooser.ListaColonne->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chooser.ListaColonne->item(i)->text(), m_model.headerData(i, Qt::Horizontal).toString());
        EXPECT_EQ(chooser.ListaColonne->item(i)->checkState() == Qt::Checked, i != 1) << i;
    }

    // Each tick acts on the grid at once, without waiting for PROCEDI, and nothing keeps the last
    // visible column from being hidden.
    for (int i = 0; i < 4; ++i) {
        chooser.ListaColonne->item(i)->setCheckState(Qt::Unchecked);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(m_grid.isColumnHidden(i)) << i;
    }
    chooser.ListaColonne->item(2)->setCheckState(Qt::Checked);
    EXPECT_FALSE(m_grid.isColumnHidden(2));
    // COMPLETA has to bring back the columns and the ticks together, or the list would no longer
    // tell the grid's state.
    chooser.Command1->click();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(m_grid.isColumnHidden(i)) << i;
        EXPECT_EQ(chooser.ListaColonne->item(i)->checkState(), Qt::Checked);
    }
}

TEST_F(ListingPanelsTest, ColumnChooserClosesByEveryWayOut) {
    // Two clicks and two keys. Return is sent to the list and not to the panel, because the list
    // has the keys while the user is choosing and must not swallow it.
    const std::function<void(frmSelettoreColonneGriglia&)> ways[] = {
        [](frmSelettoreColonneGriglia& c) { c.cmdRegistra->click(); },
        [](frmSelettoreColonneGriglia& c) { c.Image2->click(); },
        [](frmSelettoreColonneGriglia& c) { QTest::keyClick(&c, Qt::Key_Escape); },
        [](frmSelettoreColonneGriglia& c) { QTest::keyClick(c.ListaColonne, Qt::Key_Return); },
    };
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        // A new chooser for each way, since the one before has been closed.
        frmSelettoreColonneGriglia chooser(context(), m_grid);
        chooser.show();
        ways[i](chooser);
        EXPECT_FALSE(chooser.isVisible()) << i;
    }
}

TEST_F(ListingPanelsTest, PrintPanelSetsTheCancelledFlagAndOpensTheClipboardPanel) {
    frmPrintTabulato panel(context(), m_grid);
    EXPECT_EQ(panel.size(), QSize(459, 396));
    EXPECT_EQ(panel.lbTesto->text(),
              QStringLiteral("E' possibile ottenere una stampa cartacea della tabella dati attualmente visualizzata"));
    EXPECT_EQ(panel.Image1->toolTip(), QStringLiteral("Tabulate printing panel"));
    EXPECT_EQ(panel.Command2->text(), QStringLiteral("ANTEPRIMA STAMPA"));
    EXPECT_EQ(panel.Command3->text(), QStringLiteral("ESPORTA IN MEMORIA"));
    EXPECT_EQ(panel.Command1->text(), QStringLiteral("CHIUDI"));
    // The flag starts as cancelled, so a panel left without asking for the preview counts as a
    // refusal.
    EXPECT_TRUE(panel.printCancelled());

    QStringList opened;
    // Takes the place of running a modal panel: it notes which one was to open and answers at
    // once. Without it the click below would wait for a user.
    const ScopedModalPanelHook hook([&opened](QDialog& dialog) {
        opened << dialog.objectName();
        return static_cast<int>(QDialog::Rejected);
    });
    panel.Command3->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmMettiInClipBoard")});
    panel.Command2->click();
    EXPECT_FALSE(panel.printCancelled());
    // CHIUDI sets the flag again even after the preview was asked for, so the last button pressed
    // decides.
    panel.Command1->click();
    EXPECT_TRUE(panel.printCancelled());
}

TEST_F(ListingPanelsTest, PrintFlowsRefuseOrOpenThePreviewUnderTheSystemsTitle) {
    // The grid is listed with a column hidden, as a user may leave it.
    m_grid.setColumnHidden(3, true);
    SlicedModel lazy(95);
    QTableView lazyGrid;
    lazyGrid.setModel(&lazy);
    lazyGrid.resize(200, 100);
    lazyGrid.show();
    QStandardItemModel empty;
    QTableView emptyGrid;
    emptyGrid.setModel(&empty);
    emptyGrid.show();
    // Has the same three rows as the main grid but is never shown, so only its visibility can be
    // the reason for a refusal.
    QTableView hiddenGrid;
    hiddenGrid.setModel(&m_model);

    const QString noRows = QStringLiteral("Spiacente, la griglia dati non contiene righe utili, quindi la anteprima di "
                                          "stampa del tabulato non è disponibile. Grazie");
    const QString notShown = QStringLiteral("Spiacente, la griglia dati non è visualizzata quindi la anteprima di "
                                            "stampa del tabulato non è disponibile. Grazie");
    const QString notShownToolbar = QStringLiteral("Spiacente, la griglia dati non è visualizzata quindi non prevede "
                                                   "la anteprima di stampa del tabulato. Grazie");
    // The two flows check at different moments. AnteprimaTabulato looks at the grid first and
    // refuses an empty or hidden one without showing the panel. StampaTabulato shows the panel
    // first, refuses only a hidden grid, and previews an empty one as a single page.
    const struct {
        const char* what;
        QTableView* grid;
        bool toolbar;
        bool preview; // the print panel's answer
        QString message;
        bool panelShown;
        int previewPages; // at least; 0: no preview
    } cases[] = {
        {"picture button, rows", &m_grid, false, true, {}, true, 1},
        {"picture button, lazy rows", &lazyGrid, false, true, {}, true, 2},
        {"picture button, CHIUDI", &m_grid, false, false, {}, true, 0},
        {"picture button, no rows", &emptyGrid, false, true, noRows, false, 0},
        {"picture button, grid hidden", &hiddenGrid, false, true, notShown, false, 0},
        {"toolbar, no rows", &emptyGrid, true, true, {}, true, 1},
        {"toolbar, CHIUDI", &m_grid, true, false, {}, true, 0},
        {"toolbar, grid hidden", &hiddenGrid, true, true, notShownToolbar, true, 0},
    };
    for (const auto& c : cases) {
        // The presenter keeps its calls from one case to the next, and the checks below count
        // those of this case alone.
        m_presenter->clearCalls();
        bool panelShown = false;
        QString previewTitle;
        int previewPages = 0;
        // One hook serves both dialogs in turn: the print panel, where it presses the button the
        // case asks for, and then the preview, if the flow gets that far.
        const ScopedModalPanelHook hook([&](QDialog& dialog) {
            if (auto* panel = qobject_cast<frmPrintTabulato*>(&dialog)) {
                panelShown = true;
                (c.preview ? panel->Command2 : panel->Command1)->click();
                // Hands back the result the click gave the panel, as running it would have done,
                // so the flow goes on from the real answer.
                return panel->result();
            }
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog)) {
                previewTitle = preview->windowTitle();
                // What the preview shows, and prints or saves, is what it asks the listing to paint.
                const QString file = m_dir.filePath(QStringLiteral("preview.pdf"));
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(file);
                // The preview is never run, so nothing would ask for its pages; emitting the
                // signal makes the flow's own painting code draw into this printer.
                emit preview->paintRequested(&printer);
                previewPages = pdfPageCount(readBytes(file));
            }
            return static_cast<int>(QDialog::Rejected);
        });
        if (c.toolbar) {
            StampaTabulato(context(), *c.grid, m_grid);
        } else {
            AnteprimaTabulato(context(), *c.grid, m_grid, QStringLiteral("REGISTRO"));
        }
        EXPECT_EQ(panelShown, c.panelShown) << c.what;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_presenter->calls().isEmpty()) << c.what;
        } else {
            ASSERT_EQ(m_presenter->calls().size(), 1) << c.what;
            EXPECT_EQ(m_presenter->calls().front().text, c.message) << c.what;
        }
        // Needed beside the next check, which holds for any page count when 0 is expected and so
        // would let an unwanted preview pass.
        EXPECT_EQ(previewPages > 0, c.previewPages > 0) << c.what;
        EXPECT_GE(previewPages, c.previewPages) << c.what;
        if (c.previewPages > 0) {
            EXPECT_EQ(previewTitle, QStringLiteral("QO-TARN  Processore tabulati (") + momentText() + QLatin1Char(')'))
                << c.what;
        }
    }
    EXPECT_EQ(lazy.rowCount(), 95) << "the preview holds every row";
}

TEST_F(ListingPanelsTest, ThePreviewNeverPrintsIntoAFileOfTheInstallation) {
    // Known content in the registry's place, compared at the end to show that no print has touched
    // it.
    writeBytes(inSystem(QStringLiteral("qo.cvd")), "registro");
    const QString link = m_dir.filePath(QStringLiteral("tabulato.pdf"));
    // The link lies outside the installation and has a harmless name, but leads to the registry. A
    // check of the path as written would let it through.
    ASSERT_TRUE(QFile::link(inSystem(QStringLiteral("qo.cvd")), link));
    const QString allowed = m_dir.filePath(QStringLiteral("stampa.pdf"));
    // An existing file of the installation, a link to it, a file not yet there, and last a path
    // outside, which must work so that the refusal is not simply of every file.
    for (const QString& file :
         {inSystem(QStringLiteral("qo.cvd")), link, inSystem(QStringLiteral("nuovo.pdf")), allowed}) {
        m_presenter->clearCalls();
        const ScopedModalPanelHook hook([&file](QDialog& dialog) {
            if (auto* panel = qobject_cast<frmPrintTabulato*>(&dialog)) {
                panel->Command2->click();
                return panel->result();
            }
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog)) {
                // The preview's printer as its print dialog leaves it when the listing is printed into a file.
                QPrinter* printer = preview->printer();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(file);
                // The refusal has to come while this signal is handled and before painting starts,
                // since a printer that begins a document into a file replaces its content.
                emit preview->paintRequested(printer);
            }
            return static_cast<int>(QDialog::Rejected);
        });
        StampaTabulato(context(), m_grid, m_grid);
        if (file == allowed) {
            EXPECT_TRUE(m_presenter->calls().isEmpty());
            EXPECT_GE(pdfPageCount(readBytes(allowed)), 1);
            continue;
        }
        ASSERT_EQ(m_presenter->calls().size(), 1) << file.toStdString();
        EXPECT_EQ(m_presenter->calls().front().colourCode, kColourRed);
        // The message names the path as the user gave it; for the link that is the link's own
        // path.
        EXPECT_TRUE(m_presenter->calls().front().text.contains(QDir::toNativeSeparators(file)))
            << m_presenter->calls().front().text.toStdString();
    }
    EXPECT_EQ(readBytes(inSystem(QStringLiteral("qo.cvd"))), QByteArray("registro"));
    // A refused print must not create the file either.
    EXPECT_FALSE(QFile::exists(inSystem(QStringLiteral("nuovo.pdf"))));
}

TEST_F(ListingPanelsTest, ClipboardPanelPutsTheListingOnTheClipboard) {
    // Both answers to the closing question. The listing reaches the clipboard in either case; only
    // the fate of the work file differs.
    for (const bool open : {true, false}) {
        m_presenter->clearCalls();
        // The recorded texts and documents outlast a round, so they are emptied for the next.
        m_desktop.clipboardTexts.clear();
        m_desktop.openedDocuments.clear();
        frmMettiInClipBoard panel(context(), m_grid);
        EXPECT_EQ(panel.size(), QSize(472, 375));
        EXPECT_EQ(panel.lbTesto->text(), QStringLiteral("Il contenuto della griglia dati può essere portato nella "
                                                        "memoria transiente del vostro sistema (clipboard)"));
        EXPECT_EQ(panel.Image1->toolTip(), QStringLiteral("put listing in clipboard"));
        EXPECT_EQ(panel.Command2->text(), QStringLiteral("CLIPBOARD"));
        // Asks whether the field would show once the panel does. The panel is not shown yet, so
        // plain isVisible would be false whatever the field's own state.
        EXPECT_FALSE(panel.txtAsciifileForClipboard->isVisibleTo(&panel));
        panel.show();
        // Queued before the click, because the click runs the whole transfer, its question
        // included, before it returns.
        m_presenter->queueAnswer(open ? kAnswerOk : kAnswerNo);
        panel.Command2->click();

        const QString expected = listingText(listingOf(m_grid));
        ASSERT_FALSE(m_desktop.clipboardTexts.isEmpty());
        EXPECT_EQ(m_desktop.clipboardTexts.back(), expected);
        const auto& calls = m_presenter->calls();
        // The notice comes first and the question second, so the user is asked only after the
        // transfer is done.
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].kind, ScriptedPresenter::Kind::TimedNotice);
        EXPECT_EQ(calls[0].text, QStringLiteral("TABULATO TRASFERITO IN CLIPBOARD, GRAZIE."));
        EXPECT_EQ(calls[0].durationMs, 2222);
        EXPECT_EQ(calls[1].kind, ScriptedPresenter::Kind::YesNo);
        EXPECT_EQ(calls[1].colourCode, kColourGreen);
        EXPECT_EQ(calls[1].title, QStringLiteral("SCELTA OPZIONALE OPERATORE"));
        EXPECT_EQ(calls[1].text, QStringLiteral("Gradite visualizzare il tabulato in meoria come file modificabile ?"));
        EXPECT_EQ(panel.result(), QDialog::Accepted);
        EXPECT_FALSE(panel.isVisible());

        // The work file's name is not known here, so it is found as the only text file in the
        // spool folder.
        const QStringList files = QDir(SpoolFolder()).entryList({QStringLiteral("*.txt")}, QDir::Files);
        if (open) {
            ASSERT_EQ(files.size(), 1);
            ASSERT_EQ(m_desktop.openedDocuments.size(), 1);
            EXPECT_EQ(QFileInfo(m_desktop.openedDocuments.front()).fileName(), files.front());
            // The file holds the same text as the clipboard, in UTF-8, so the accented surname and
            // the line ends are compared byte for byte.
            EXPECT_EQ(readBytes(QDir(SpoolFolder()).filePath(files.front())), expected.toUtf8());
            // Removed so that the second round starts with an empty folder and can tell that its
            // own file is gone.
            QFile::remove(QDir(SpoolFolder()).filePath(files.front()));
        } else {
            EXPECT_TRUE(files.isEmpty()) << "the work file goes when it is not opened";
            EXPECT_TRUE(m_desktop.openedDocuments.isEmpty());
        }
    }
}

TEST_F(ListingPanelsTest, ClipboardFailureLeavesNoFileAndAnEmptyClipboard) {
    // Without the spool folder the work file cannot be written, which makes the transfer fail.
    ASSERT_TRUE(QDir(SpoolFolder()).removeRecursively());
    frmMettiInClipBoard panel(context(), m_grid);
    panel.show();
    // Called directly and not through the button, so that its result can be checked.
    EXPECT_FALSE(panel.MettiInClipBoard());
    ASSERT_EQ(m_presenter->calls().size(), 1);
    const auto& call = m_presenter->calls().front();
    EXPECT_EQ(call.kind, ScriptedPresenter::Kind::OkPanel);
    EXPECT_EQ(call.colourCode, kColourRed);
    EXPECT_EQ(call.title, QStringLiteral("NELTA MEMORY SAFETY CHECK"));
    EXPECT_EQ(call.text, QStringLiteral("Sorry, an error occurred while saving on the clipboard of the system"));
    // A single empty text was sent: the listing never reached the clipboard, and what was there
    // before is not left to be taken for it.
    EXPECT_EQ(m_desktop.clipboardTexts, QStringList{QString()});
    EXPECT_TRUE(panel.isVisible()) << "the panel stays open";
    // After the failure the panel must still close in the usual way.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
