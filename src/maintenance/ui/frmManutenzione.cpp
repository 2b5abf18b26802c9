// The maintenance panel frmManutenzione.
#include "maintenance/ui/frmManutenzione.h"

#include "context/AppContext.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "db/ConnectionString.h"
#include "maintenance/CompactingTool.h"
#include "maintenance/ImageFolderCopy.h"
#include "maintenance/MaintenanceStatistics.h"
#include "maintenance/RegistryRestore.h"
#include "maintenance/ReserveCopy.h"
#include "maintenance/ServerReserveCopy.h"
#include "registry/store/RegistryServer.h"
#include "registry/tables/PictureTable.h"
#include "ui/ControlNames.h"
#include "ui/FileChooser.h"
#include "ui/WindowHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Builds the maintenance panel, shows the registry's figures, and starts reserve copies and
// restores from its buttons. A copy runs in a separate tool: the panel keeps the copy's path and
// the request it was given, then polls with a timer until an outcome for that request appears. A
// restore runs inside the call, after a check for copies under way and a confirmation, and ends by
// unloading every window. Where the program does not restore the registry itself, both restore
// buttons show instructions for the server's administrator instead. The shared PanelOpenOk flag
// carries the loading step's verdict back to the function that opens the panel.
constexpr int kCopyPollMs = 250;

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
    auto* shown = new QLabel(text, parent);
    nameControl(shown, name);
    shown->setAccessibleName(text);
    // Without this Qt guesses the format, and text with angle brackets, such as the "<copia di
    // ricerva>" of the explanation, could be taken for markup and vanish from view.
    shown->setTextFormat(Qt::PlainText);
    shown->setGeometry(place);
    return shown;
}

QLabel* heading(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
    QLabel* shown = label(parent, name, text, place);
    QFont bold = shown->font();
    bold.setPointSize(11);
    bold.setBold(true);
    shown->setFont(bold);
    return shown;
}

// A value label, read as the value it shows, the caption beside it as its label.
QLabel* shownValue(QWidget* parent, const QString& name, QLabel* caption, const QRect& place) {
    // Starts empty; onLoad fills it once the statistics have been read.
    QLabel* shown = label(parent, name, QString(), place);
    valueLabel(shown, name, caption);
    shown->setProperty("valore", true);
    shown->setFrameShape(QFrame::StyledPanel);
    return shown;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
    auto* pressed = new QPushButton(caption, parent);
    nameControl(pressed, name);
    pressed->setAccessibleName(caption);
    pressed->setGeometry(place);
    // Buttons in a QDialog are auto-default unless told otherwise, so the Enter key could press
    // one of them. Here that might start a copy or a restore nobody asked for.
    pressed->setAutoDefault(false);
    return pressed;
}

// The replacement text completes the sentence, so callers pass a noun phrase in capitals that fits
// after "CON". It is plain text and may span lines, as it does when a chosen file's path is added.
QString restoreQuestion(const QString& replacement) {
    return QStringLiteral("ATTENZIONE") + kBlankLine +
           QStringLiteral("QUESTA RICHIESTA IMPLICA LA SOSTITUZIONE DELLA COPIA DATABASE ATTUALMENTE IN USO CON ") +
           replacement + kBlankLine + QStringLiteral("CONFERMATE ? ");
}

} // namespace

// Only builds and connects the controls; no figures are read here. The click handlers look up the
// registry's folder and location when pressed, not when the panel is built.
frmManutenzione::frmManutenzione(AppContext& context, QWidget* parent)
    : QoPanel(QStringLiteral("frmManutenzione"), parent), m_context(context) {
    setWindowTitle(QStringLiteral("Manutenzione e Sicurezza"));
    // Measures are in twips, 1440 to the inch. Controls keep a margin of 300 on the right and at
    // the bottom: CHIUDI ends at 8100 + 1500 = 9600 of 9900 and at 6480 + 420 = 6900 of 7200. A
    // control placed further out needs a larger panel.
    setSizeTwips(9900, 7200);

    lbOttimizzazione = heading(this, QStringLiteral("lbOttimizzazione"), QStringLiteral("Ottimizzazione del registro"),
                               twipsRect(300, 240, 5700, 360));
    lbSpiegazione = label(this, QStringLiteral("lbSpiegazione"),
                          QStringLiteral("Periodicamente la struttura dei dati va ottimizzata e riallineata. Oltre a "
                                         "favorire l'accesso ai dati questa prassi previene disordini nelle tabelle "
                                         "del database e mantiene una copia duplicata dei registri. Questo file "
                                         "speculare è chiamato <copia di ricerva>"),
                          twipsRect(300, 660, 5700, 1920));
    lbSpiegazione->setWordWrap(true);
    lbSpiegazione->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Command2 =
        button(this, QStringLiteral("Command2"), QStringLiteral("copia di riserva"), twipsRect(6360, 300, 3240, 480));
    Command6 = button(this, QStringLiteral("Command6"), QStringLiteral("ricopertura"), twipsRect(6360, 900, 3240, 480));
    cmdCopiaCartella = button(this, QStringLiteral("cmdCopiaCartella"), QStringLiteral("copia su cartella..."),
                              twipsRect(6360, 1620, 3240, 420));
    cmdRicoperturaFile = button(this, QStringLiteral("cmdRicoperturaFile"), QStringLiteral("ricopertura da file..."),
                                twipsRect(6360, 2160, 3240, 420));

    lbCentroPilota = heading(this, QStringLiteral("lbCentroPilota"), QStringLiteral("Registro del centro pilota"),
                             twipsRect(300, 2880, 9300, 360));
    lbDescrizioneScheda =
        label(this, QStringLiteral("lbDescrizioneScheda"),
              QStringLiteral("Ogni scheda del registro raccoglie i dati anagrafici e anamnestici della paziente, i "
                             "tracciati QO delle sue visite e le immagini dei grafici di ciascun tracciato."),
              twipsRect(300, 3300, 9300, 660));
    lbDescrizioneScheda->setWordWrap(true);
    lbDescrizioneScheda->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const QString casi = QStringLiteral("Casi registro");
    const QString tracciati = QStringLiteral("Tracciati QO");
    const QString casistiche = QStringLiteral("Casistiche");
    QLabel* casiCaption = label(this, QStringLiteral("lbCasiRegistro"), casi, twipsRect(300, 4200, 2100, 360));
    lbNumeroCasi = shownValue(this, QStringLiteral("lbNumeroCasi"), casiCaption, twipsRect(2460, 4200, 1500, 360));
    lbUltimaDataCaso =
        shownValue(this, QStringLiteral("lbUltimaDataCaso"), casiCaption, twipsRect(4080, 4200, 3000, 360));
    QLabel* tracciatiCaption = label(this, QStringLiteral("lbTracciatiQO"), tracciati, twipsRect(300, 4740, 2100, 360));
    lbNumeroTracciati =
        shownValue(this, QStringLiteral("lbNumeroTracciati"), tracciatiCaption, twipsRect(2460, 4740, 1500, 360));
    lbUltimaDataTracciato =
        shownValue(this, QStringLiteral("lbUltimaDataTracciato"), tracciatiCaption, twipsRect(4080, 4740, 3000, 360));
    for (QLabel* value : {lbNumeroCasi, lbNumeroTracciati}) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    label(this, QStringLiteral("lbCasistiche"), casistiche, twipsRect(300, 5280, 2100, 360));
    cmbCentro = new QComboBox(this);
    nameControl(cmbCentro, QStringLiteral("cmbCentro"));
    cmbCentro->setAccessibleName(casistiche);
    cmbCentro->setGeometry(twipsRect(2460, 5280, 4620, 360));

    Command5 = button(this, QStringLiteral("Command5"), QStringLiteral("CHIUDI"), twipsRect(8100, 6480, 1500, 420));

    TimerCopia.setObjectName(QStringLiteral("TimerCopia"));
    TimerCopia.setInterval(kCopyPollMs);
    connect(&TimerCopia, &QTimer::timeout, this, &frmManutenzione::onTimerCopia);

    // The choosers are callables held in members and the buttons go through them, so another
    // source of paths can be put in without touching the handlers. An empty path means nothing was
    // chosen, and the handlers then do nothing.
    m_chooseFolder = [](QWidget& owner) {
        return chooseWithNamedChooser(owner, QStringLiteral("Cartella della copia di riserva"), ChooserMode::Folder);
    };
    m_chooseFile = [](QWidget& owner) {
        return chooseWithNamedChooser(owner, QStringLiteral("Copia di riserva da ricoprire"), ChooserMode::ExistingFile,
                                      QStringLiteral("Copie di riserva (*.cvd)"));
    };

    connect(Command2, &QPushButton::clicked, this, [this] { makeReserveCopy(registryFolder()); });
    connect(cmdCopiaCartella, &QPushButton::clicked, this, [this] {
        if (const QString folder = m_chooseFolder(*this); !folder.isEmpty()) {
            makeReserveCopy(folder);
        }
    });
    connect(Command6, &QPushButton::clicked, this, [this] {
        // Comes before any path is worked out or question asked: a true answer means the user has
        // already been told what to do, and the click ends there.
        if (restoreLeftToServerAdministrator()) {
            return;
        }
        const QString copy = databaseFilePath(registryFolder(), QStringLiteral("QOBAK.CVD"));
        restoreFrom(copy, restoreQuestion(QStringLiteral("L'ULTIMA COPIA DI RISERVA DISPONIBILE")));
    });
    connect(cmdRicoperturaFile, &QPushButton::clicked, this, [this] {
        if (restoreLeftToServerAdministrator()) {
            return;
        }
        if (const QString copy = m_chooseFile(*this); !copy.isEmpty()) {
            // The question shows the path in the platform's own notation, while restoreFrom gets
            // it as the chooser returned it.
            restoreFrom(copy, restoreQuestion(QStringLiteral("LA COPIA DI RISERVA SCELTA:\r\n") +
                                              QDir::toNativeSeparators(copy)));
        }
    });
    connect(Command5, &QPushButton::clicked, this, &QDialog::reject);
}

void frmManutenzione::onLoad() {
    // A registry that holds a case is worth a reserve copy, whether or not any of its tracings is dated yet.
    const Result<RegistryStatistics> statistics = readRegistryStatistics(m_context.registry());
    // A read that fails and a registry without cases are treated alike: the flag goes down, the
    // labels stay empty, and openMaintenancePanel shows its refusal instead of the panel.
    if (!statistics || statistics->caseCount <= 0) {
        PanelOpenOk() = false;
        return;
    }
    lbNumeroCasi->setText(statistics->numeroCasi);
    lbUltimaDataCaso->setText(statistics->ultimaDataCaso);
    lbNumeroTracciati->setText(statistics->numeroTracciati);
    lbUltimaDataTracciato->setText(statistics->ultimaDataTracciato);
    cmbCentro->clear();
    cmbCentro->addItems(statistics->centri);
    cmbCentro->setEnabled(!statistics->centri.isEmpty());

    // A copy that ended while the panel was closed is told now.
    const QString copy = reserveCopyIn(registryFolder());
    // Looks only at the copy in the registry's own folder; the outcome of a copy sent to another
    // folder is not picked up here. It is marked as announced before the message opens, so it
    // already counts as told while the user is reading.
    if (const std::optional<CopyOutcome> outcome = unannouncedOutcome(copy)) {
        markOutcomeAnnounced(copy);
        announce(*outcome);
    }
}

QString frmManutenzione::registryFolder() const {
    return m_context.registryLocation().registryFolder();
}

QString frmManutenzione::reserveCopyIn(const QString& folder) const {
    return m_context.registryLocation().reserveCopyIn(folder);
}

// Returns false when the program may restore the registry itself, and the caller goes on.
// Otherwise it shows the administrator's command, filled in with this workstation's copy path, and
// returns true so that the caller stops. The closing sentence depends on whether that copy file
// exists, since the command is of use only with a copy to read.
bool frmManutenzione::restoreLeftToServerAdministrator() {
    const RegistryLocation location = m_context.registryLocation();
    if (location.programRestores()) {
        return false;
    }
    const QString& address = location.serverAddress();
    const QString copy = QDir::toNativeSeparators(reserveCopyIn(registryFolder()));
    ShowOkPanel(kColourRed,
                QStringLiteral("RICOPERTURA DEL REGISTRO SUL SERVER") + kLineBreak +
                    QStringLiteral("Il registro è su un server PostgreSQL condiviso dalle postazioni: il programma "
                                   "non lo sostituisce. La ricopertura spetta all'amministratore del server, a "
                                   "programma chiuso su ogni postazione, con pg_restore:") +
                    kBlankLine + serverRestoreCommand(address, copy) + kBlankLine +
                    (QFileInfo(copy).isFile()
                         ? QStringLiteral("Ultima copia di riserva di questa postazione: ") + copy
                         : QStringLiteral("Questa postazione non ha ancora una copia di riserva (") + copy +
                               QStringLiteral(").")),
                QStringLiteral("INTEGRITA' REGISTRO"));
    return true;
}

bool frmManutenzione::copyUnderWay(const QString& copyFile) const {
    // The copy this panel asked for counts from the request on, before the tool has taken its locks.
    if (TimerCopia.isActive()) {
        return true;
    }
    const RegistryLocation location = m_context.registryLocation();
    // Two locks are asked about because they answer different questions. The registry's lock shows
    // a copy of this registry to whatever place, and is consulted only when the registry is a file
    // the program restores. The lock beside copyFile shows that this very file is being written,
    // even by a copy of another registry.
    return (location.programRestores() && registryCopyRunning(location.registryFile())) || reserveCopyRunning(copyFile);
}

// Starts the copy and returns without waiting for it: the tool does the work and onTimerCopia
// reports the end. Inside the class this name hides the free function makeReserveCopy, which does
// the copying itself.
void frmManutenzione::makeReserveCopy(const QString& folder) {
    const RegistryLocation location = m_context.registryLocation();
    // The tool would refuse too, under its lock; told here at once and in the user's words.
    if (location.programRestores() && registryRestoreRunning(location.registryFile())) {
        ShowOkPanel(kColourRed, QStringLiteral("COPIA DI RISERVA NON POSSIBILE") + QStringLiteral("\r\n") +
                                    QStringLiteral("Una ricopertura del registro è in corso: ripetete la copia quando "
                                                   "sarà terminata."));
        return;
    }
    ShowTimedNotice(QStringLiteral("\r\nPreparazione copia speculare in corso..."), 1500);
    // Override cursors stack in Qt, so this one must be taken off again; restoreNormalPointer runs
    // before the result is examined, and therefore on success and failure alike.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString copy = reserveCopyIn(folder);
    // What the compacting tool reads: the registry file, or the server's address, and the pictures it carries.
    const Result<QString> request =
        location.isNull() ? Result<QString>::failure(QStringLiteral(
                                "the registry's connection is not known (configuration not read or password missing)"))
                          : startCompactingTool(compactingToolPath(m_context.installation()), location.copySource(),
                                                copy, location.password(), location.pictureFolder());
    restoreNormalPointer();
    if (!request) {
        announce({false, request.error()});
        return;
    }
    // Both values are set before the timer starts, because onTimerCopia finds the outcome by this
    // path and this request together. Matching on the request keeps the result of an earlier copy
    // to the same path from being taken for this one's.
    m_pendingCopy = copy;
    m_pendingRequest = *request;
    TimerCopia.start();
}

void frmManutenzione::onTimerCopia() {
    const std::optional<CopyOutcome> outcome = requestOutcome(m_pendingCopy, m_pendingRequest);
    // No outcome yet: the timer keeps running and asks again at the next tick, 250 ms later.
    if (!outcome) {
        return;
    }
    // Stopped before anything is shown. A message panel handles events while it is open, so a
    // running timer could tick again and announce the same outcome a second time. From here on
    // copyUnderWay depends on the lock files alone.
    TimerCopia.stop();
    markOutcomeAnnounced(m_pendingCopy);
    announce(*outcome);
}

// Success passes as a notice of 1.5 seconds; a failure stays until the user acknowledges it, with
// the reason given in the outcome. Failures to start the tool arrive here too, as an outcome built
// on the spot.
void frmManutenzione::announce(const CopyOutcome& outcome) {
    if (outcome.succeeded) {
        ShowTimedNotice(QStringLiteral("\r\nPrassi duplicato realizzata..."), 1500);
        return;
    }
    ShowOkPanel(kColourRed, QStringLiteral("COPIA DI RISERVA NON RIUSCITA") + QStringLiteral("\r\n") + outcome.message +
                                kBlankLine + QStringLiteral("La copia di riserva precedente non è stata toccata."));
}

// Takes the steps in order of cost: refuse while a copy is under way, ask, make sure the file is
// there, and only then touch the registry. Every return before restoreRegistry leaves the registry
// open and unchanged.
void frmManutenzione::restoreFrom(const QString& copyFile, const QString& question) {
    if (copyUnderWay(copyFile)) {
        ShowOkPanel(kColourRed, QStringLiteral("RICOPERTURA NON POSSIBILE") + QStringLiteral("\r\n") +
                                    QStringLiteral("Una copia di riserva del registro è in corso: ripetete la "
                                                   "ricopertura quando sarà terminata."));
        return;
    }
    // Any answer but the explicit confirmation, including closing the question if that gives
    // another value, counts as a refusal.
    if (AskYesNo(kColourRed, question, QStringLiteral("INTEGRITA' REGISTRO")) != kAnswerOk) {
        return;
    }
    if (!QFileInfo(copyFile).isFile()) {
        ShowTimedNotice(QStringLiteral("Spiacente non esiste una copia di riserva"), 2888);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Hands the restore the connection setting and the means to close and reopen this run's
    // registry. The callables capture the panel, which outlives them because restoreRegistry is
    // called and finished within this method.
    const RunRegistry run{m_context.settings().registryConnection, [this] { m_context.registry().close(); },
                          [this] { return m_context.openRegistry(); }};
    const Result<RestoreReport> restored = restoreRegistry(run, copyFile);
    restoreNormalPointer();
    if (!restored) {
        ShowOkPanel(kColourRed, QStringLiteral("RICOPERTURA NON RIUSCITA") + QStringLiteral("\r\n") + restored.error());
        return;
    }
    // The message first: once every window is unloaded the run is over and no panel could show any more.
    QString missing;
    // Missing pictures do not make the restore a failure; they are added to the success message.
    // The count is complete but at most five names are listed: with seven missing, the text says
    // 7, names five and ends in "; ...", while with exactly five there is no ellipsis.
    if (!restored->picturesMissing.isEmpty()) {
        missing = kBlankLine +
                  QStringLiteral("ATTENZIONE: %1 immagini allegate nominate dal registro ripristinato non sono "
                                 "presenti (la copia non le conteneva): ")
                      .arg(restored->picturesMissing.size()) +
                  restored->picturesMissing.mid(0, 5).join(QStringLiteral("; ")) +
                  (restored->picturesMissing.size() > 5 ? QStringLiteral("; ...") : QString());
    }
    ShowOkPanel(kColourGreen, QStringLiteral("RICOPERTURA EFFETTUATA, IL PROGRAMMA DEVE ESSERE RILANCIATA") +
                                  kBlankLine +
                                  QStringLiteral("LA ISTANZA ATTUALMENTE IN USO VERRA' TERMINATA, GRAZIE") + missing);
    UnloadAllForms();
}

// The flag is shared, so it is raised first to clear what an earlier panel may have left. load()
// must come before the test, since onLoad is what lowers it. The panel lives on the stack and is
// destroyed when this function returns, after the modal run has ended.
void openMaintenancePanel(AppContext& context, QWidget& menu) {
    PanelOpenOk() = true;
    frmManutenzione panel(context, &menu);
    panel.load();
    if (PanelOpenOk()) {
        openModalPanel(panel);
        return;
    }
    // Raised again before the message, so that this refusal is not read as the verdict on the next
    // panel.
    PanelOpenOk() = true;
    ShowOkPanel(kColourRed,
                QStringLiteral("Desolato, non risulta alcuna scheda nel registro") + kBlankLine +
                    QStringLiteral("Il modulo di manutenzione dati e gestione copie di sicurezza è accessibile solo "
                                   "quando il registro contiene dati, grazie"),
                QStringLiteral("Integrità motore dati"));
}
