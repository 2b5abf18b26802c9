// The statistics export as the registry browser offers it, and its progress panel.
#include "assessment/ui/StatisticsExportPanel.h"

#include "assessment/StatisticsExport.h"
#include "context/AppContext.h"
#include "core/Clock.h"
#include "core/MessagePanels.h"
#include "core/UserOutputPath.h"
#include "ui/ControlNames.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

// Runs one export from question to closing message. exportStatistics settles the options and the
// path, then begins a job on the registry, and only a job that has begun is handed to the modal
// panel. The panel keeps a reference to that job and drives it from its timer: slices of writing
// until the job is at its end, then one commit, which yields the row count. m_outcome is the state
// that ties the parts together: the tick and reject both test it before touching the job, and
// exportStatistics reads it after the panel has closed to choose what to tell the user.
const QString kTitle = QStringLiteral("ESPORTAZIONE DATI PER STATISTICA");
const QString kFailed = QStringLiteral("ESPORTAZIONE NON RIUSCITA");
// Short enough for the window to answer at once between two slices, long enough for the export to lose little to
// the event loop.
constexpr std::chrono::milliseconds kSlice{40};

// The static is built on first use, so it exists whenever a caller asks for it, and the reference
// lets setExportFileChooser swap it in place.
ExportFileChooser& chooser() {
    static ExportFileChooser current;
    return current;
}

QString chooseFile(QWidget& owner, const QString& suggested) {
    // An empty std::function tests false and falls through to the dialog; calling it would throw.
    if (chooser()) {
        return chooser()(owner, suggested);
    }
    return QFileDialog::getSaveFileName(&owner, kTitle, suggested, QStringLiteral("CSV (*.csv)"));
}

} // namespace

ExportFileChooser setExportFileChooser(ExportFileChooser replacement) {
    // The previous chooser is moved out to the caller, who can put it back by passing it in again.
    return std::exchange(chooser(), std::move(replacement));
}

// ---- frmEsportazioneStatistica

frmEsportazioneStatistica::frmEsportazioneStatistica(StatisticsFileExport& job, QWidget* parent)
    : QoPanel(QStringLiteral("frmEsportazioneStatistica"), parent), m_job(job) {
    setWindowTitle(kTitle);
    setSizeTwips(6600, 2100);
    setEscapeMode(EscapeMode::Close);

    lbEsportazione = new QLabel(QStringLiteral("Esportazione dei tracciati in corso..."), this);
    nameControl(lbEsportazione, QStringLiteral("lbEsportazione"));
    pbEsportazione = new QProgressBar(this);
    nameControl(pbEsportazione, QStringLiteral("pbEsportazione"), QStringLiteral("casi esportati"));
    pbEsportazione->setFormat(QStringLiteral("%v di %m casi"));
    pbEsportazione->setRange(0, 1);
    pbEsportazione->setValue(0);
    labelControl(lbEsportazione, pbEsportazione);
    cmdAnnulla = namedButton(QStringLiteral("cmdAnnulla"), QStringLiteral("ANNULLA"), this);
    // Enter can press an auto-default button in a Qt dialog; with this off, a stray Enter does not
    // cancel the export.
    cmdAnnulla->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbEsportazione);
    layout->addWidget(pbEsportazione);
    layout->addStretch();
    layout->addWidget(cmdAnnulla, 0, Qt::AlignRight);

    TimerEsportazione.setObjectName(QStringLiteral("TimerEsportazione"));
    TimerEsportazione.setInterval(0);
    connect(&TimerEsportazione, &QTimer::timeout, this, &frmEsportazioneStatistica::onTimerEsportazione);
    // The button goes through the reject override, so the job is cancelled before the panel
    // closes.
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmEsportazioneStatistica::reject);
    showProgress();
}

void frmEsportazioneStatistica::onLoad() {
    // The constructor only wires the timer; no case is written before this. If the panel closes
    // without having been loaded, its outcome is still Running, which exportStatistics handles as
    // a cancellation.
    TimerEsportazione.start();
}

void frmEsportazioneStatistica::showProgress() {
    // A registry of millions of cases still fits the bar's range.
    const qint64 count = std::max<qint64>(m_job.caseCount(), 1);
    // QProgressBar shows a busy indicator for the range 0..0, so an export of no cases uses 0..1
    // and stays at 0. Counts above INT_MAX are clamped because the bar takes int.
    pbEsportazione->setRange(0, static_cast<int>(std::min<qint64>(count, INT_MAX)));
    pbEsportazione->setValue(static_cast<int>(std::min<qint64>(m_job.casesDone(), INT_MAX)));
    // The text is built from the unclamped 64-bit counts, so an empty export reads "0 di 0 casi"
    // although the bar's maximum is 1.
    pbEsportazione->setFormat(QStringLiteral("%1 di %2 casi").arg(m_job.casesDone()).arg(m_job.caseCount()));
}

void frmEsportazioneStatistica::onTimerEsportazione() {
    // A tick that arrives after the outcome is settled must not write or commit again.
    if (m_outcome != Outcome::Running) {
        TimerEsportazione.stop();
        return;
    }
    // The error is tested before atEnd, so a job whose last slice failed is never committed. When
    // a slice reaches the end, the commit follows in the same tick.
    if (Status written = m_job.writeFor(kSlice); !written) {
        m_outcome = Outcome::Failed;
        m_error = written.error();
    } else if (m_job.atEnd()) {
        const Result<qint64> committed = m_job.commit();
        m_outcome = committed ? Outcome::Written : Outcome::Failed;
        m_rows = committed ? *committed : 0;
        m_error = committed ? QString() : committed.error();
    }
    // Refreshed before the panel closes, so the last slice is counted in the bar too.
    showProgress();
    if (m_outcome == Outcome::Running) {
        return;
    }
    TimerEsportazione.stop();
    if (m_outcome == Outcome::Written) {
        accept();
    } else {
        // The outcome is already Failed, so the base version is enough: it closes the panel
        // without the cancel step of the override.
        QoPanel::reject();
    }
}

void frmEsportazioneStatistica::reject() {
    // Only a running export is cancelled; a later call just closes the panel and keeps the
    // outcome. The timer stops first so that no tick can write to a cancelled job.
    if (m_outcome == Outcome::Running) {
        TimerEsportazione.stop();
        m_job.cancel();
        m_outcome = Outcome::Cancelled;
    }
    QoPanel::reject();
}

// ---- the export

bool exportStatistics(AppContext& context, QWidget& owner) {
    StatisticsExportOptions options;
    options.deidentify =
        AskYesNo(kColourNone,
                 QStringLiteral("Esportare i dati in forma anonima? (senza cognome, nome, annotazioni e date; un "
                                "codice al posto del numero paziente)"),
                 kTitle) == kAnswerOk;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the platform names no documents folder. A de-identified
    // export gets "-anonima" before the date, so the two kinds made on one day have different
    // suggested names.
    const QString suggested = QDir(folder.isEmpty() ? QDir::homePath() : folder)
                                  .filePath(QStringLiteral("QO-TARN-statistica%1-%2.csv")
                                                .arg(options.deidentify ? QStringLiteral("-anonima") : QString(),
                                                     now().toString(QStringLiteral("yyyyMMdd"))));
    const QString path = chooseFile(owner, suggested);
    if (path.isEmpty()) {
        return false;
    }
    // Checked before the job exists, so a refused path never reaches the writer.
    if (const Status allowed = checkUserOutputPath(context.installation(), path); !allowed) {
        ShowOkPanel(kColourRed, kFailed + QStringLiteral("\r\n") + allowed.error(), kTitle);
        return false;
    }
    // The secret is fetched only for a de-identified export. If it cannot be had, the export stops
    // here rather than going on without it.
    if (options.deidentify) {
        const Result<QByteArray> secret = installationPseudonymSecret();
        if (!secret) {
            ShowOkPanel(kColourRed, kFailed + QStringLiteral("\r\n") + secret.error(), kTitle);
            return false;
        }
        options.pseudonymSecret = *secret;
    }
    // Declared before the panel, which refers to it, and so destroyed after it.
    StatisticsFileExport job(context.registry(), path, options);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Status begun = job.begin();
    // Restored before the result is tested, so the error message does not appear under the wait
    // cursor.
    restoreNormalPointer();
    if (!begun) {
        ShowOkPanel(kColourRed, kFailed + QStringLiteral("\r\n") + begun.error(), kTitle);
        return false;
    }
    frmEsportazioneStatistica progress(job, &owner);
    openModalPanel(progress);
    switch (progress.outcome()) {
    case frmEsportazioneStatistica::Outcome::Written:
        break;
    case frmEsportazioneStatistica::Outcome::Failed:
        ShowOkPanel(kColourRed, kFailed + QStringLiteral("\r\n") + progress.error(), kTitle);
        return false;
    case frmEsportazioneStatistica::Outcome::Running: // closed without running: stopped all the same
    case frmEsportazioneStatistica::Outcome::Cancelled:
        // After Cancelled, the panel's reject has already called cancel on this job, so cancel
        // must tolerate a second call.
        job.cancel();
        ShowTimedNotice(QStringLiteral("Esportazione annullata: nessun file è stato scritto"), 1500);
        return false;
    }
    // The path is appended after the arg calls, so a percent sign in it is not taken for a
    // placeholder.
    ShowOkPanel(kColourGreen,
                QStringLiteral("Esportati %1 tracciati%2 nel file")
                        .arg(progress.rowsWritten())
                        .arg(options.deidentify ? QStringLiteral(" in forma anonima") : QString()) +
                    QStringLiteral("\r\n") + QDir::toNativeSeparators(path),
                kTitle);
    return true;
}
