// The viewer's window.
#include "ViewerWindow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// An A4 sheet on the screen, 96 pixels per inch.
constexpr double kSheetWidth = 794;
// A4 is 210 by 297 mm; at 96 pixels per inch that is 793.7 by 1122.5, rounded to 794 by 1123.
constexpr double kSheetHeight = 1123;
constexpr double kSheetMargin = 57; // 15 mm

// Shows the pages as one tall column of sheets. It keeps a reference and no copy, so the
// DocumentPages given to it must stay in place for as long as the widget can be painted.
class SheetsView final : public QWidget {
public:
    explicit SheetsView(const DocumentPages& pages, QWidget* parent = nullptr) : QWidget(parent), m_pages(pages) {
        // Each sheet has a gap above it and the last one also a gap below: three pages need 3 *
        // (1123 + 24) + 24 = 3465 pixels in height. This minimum is what makes the scroll area
        // scroll.
        setMinimumSize(static_cast<int>(kSheetWidth) + 2 * kGap,
                       pages.pageCount() * (static_cast<int>(kSheetHeight) + kGap) + kGap);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x8a, 0x96, 0xa3));
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the sheets when the window is wide; at the minimum width of 842 the left edge is
        // at 24.
        const double left = (width() - kSheetWidth) / 2;
        for (int i = 0; i < m_pages.pageCount(); ++i) {
            // The first sheet starts at 24 and the second at 24 + 1147 = 1171, in step with the
            // minimum height set in the constructor.
            const QRectF sheet(left, kGap + i * (kSheetHeight + kGap), kSheetWidth, kSheetHeight);
            painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 60));
            painter.fillRect(sheet, Qt::white);
            // The margins leave 680 by 1009 pixels for the content. 96/72 turns points into screen
            // pixels at the same 96 per inch as the sheet, so the proportions follow the printed
            // page.
            m_pages.paintPage(painter, sheet.adjusted(kSheetMargin, kSheetMargin, -kSheetMargin, -kSheetMargin), i,
                              96.0 / 72.0);
        }
    }

private:
    static constexpr int kGap = 24;
    const DocumentPages& m_pages;
};

} // namespace

// The parameter is moved into m_pages, so the rest of the constructor reads the title and the
// pages from the member.
ViewerWindow::ViewerWindow(DocumentPages pages, QWidget* parent) : QWidget(parent), m_pages(std::move(pages)) {
    setObjectName(QStringLiteral("frmVisualizzatore"));
    setWindowTitle(m_pages.document().title.isEmpty() ? QStringLiteral("QO-TARN - visualizzatore")
                                                      : m_pages.document().title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("picComandi"));
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(12, 8, 12, 8);
    // Adds a button to the bar and returns it for connecting. The buttons stand in the order of
    // the calls, and the object name is also the accessible description.
    const auto button = [bar, buttons](const QString& name, const QString& caption) {
        auto* pushButton = new QPushButton(caption, bar);
        pushButton->setObjectName(name);
        pushButton->setAccessibleName(caption);
        pushButton->setAccessibleDescription(name);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    connect(button(QStringLiteral("cmdAnteprima"), QStringLiteral("Anteprima di stampa")), &QPushButton::clicked, this,
            &ViewerWindow::preview);
    connect(button(QStringLiteral("cmdStampa"), QStringLiteral("Stampa...")), &QPushButton::clicked, this,
            &ViewerWindow::printDocument);
    connect(button(QStringLiteral("cmdPDF"), QStringLiteral("Salva come PDF...")), &QPushButton::clicked, this,
            &ViewerWindow::saveAsPdf);
    buttons->addStretch(1);
    connect(button(QStringLiteral("cmdChiudi"), QStringLiteral("Chiudi")), &QPushButton::clicked, this,
            &QWidget::close);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("picPagine"));
    // Given the member and not the constructor's parameter, because the view keeps a reference to
    // it. The scroll area takes ownership of the view.
    scroll->setWidget(new SheetsView(m_pages));
    // Lets the view grow with the window, so its grey background fills the width, but not shrink
    // below its minimum size.
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignHCenter);
    column->addWidget(scroll, 1);
    resize(static_cast<int>(kSheetWidth) + 80, 900);

    // The missing files are named together in one box. It is modal and runs inside the
    // constructor, so it must be closed before the caller can show the window.
    if (const QStringList missing = m_pages.missingPictures(); !missing.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Non è stato possibile leggere l'immagine:\n") + missing.join(u'\n'));
    }
}

// Shared by the preview, the printer and the PDF. The margins set here define the printable area
// that DocumentPages::print reads back through pageRect.
void ViewerWindow::preparePrinter(QPrinter& printer, const DocumentPages& pages) {
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
    printer.setDocName(pages.document().title);
    printer.setCreator(QStringLiteral("QO-TARN"));
}

bool ViewerWindow::savePdf(const DocumentPages& pages, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, pages);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QPainter probe;
    // print() returns nothing, so a trial painter finds out first whether the output file can be
    // opened.
    if (!probe.begin(&printer)) {
        return false;
    }
    // A device takes one painter at a time, so the trial one must end before print() begins its
    // own.
    probe.end();
    pages.print(printer);
    return true;
}

void ViewerWindow::preview() {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, m_pages);
    QPrintPreviewDialog dialog(&printer, this);
    // The dialog emits this signal whenever it needs the pages again, for example after a change
    // of paper, so the document is drawn anew on the printer it passes.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { m_pages.print(*target); });
    dialog.exec();
}

void ViewerWindow::printDocument() {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, m_pages);
    QPrintDialog dialog(&printer, this);
    // The dialog writes the user's choices into the printer object; on cancel nothing is printed.
    if (dialog.exec() == QDialog::Accepted) {
        m_pages.print(printer);
    }
}

void ViewerWindow::saveAsPdf() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Salva come PDF"), folder + QStringLiteral("/scheda.pdf"),
                                     QStringLiteral("Documenti PDF (*.pdf)"));
    // An empty path means that the dialog was cancelled, so no warning is shown.
    if (path.isEmpty()) {
        return;
    }
    if (!savePdf(m_pages, path)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Non è stato possibile scrivere il file:\n") + path);
    }
}
