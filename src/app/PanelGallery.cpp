// The panel gallery.
#include "app/PanelGallery.h"

#include "app/frmIPE.h"
#include "app/frmLogoCV.h"
#include "app/frmShellSwitches.h"
#include "app/frmSplash.h"
#include "app/frmSplashAutore.h"
#include "assessment/DemoRegistry.h"
#include "assessment/StatisticsExport.h"
#include "assessment/TracingSheet.h"
#include "assessment/TracingStore.h"
#include "assessment/ui/FrmFUPRadianti.h"
#include "assessment/ui/FrmModelloDolore.h"
#include "assessment/ui/StatisticsExportPanel.h"
#include "assessment/ui/TracingChart.h"
#include "assessment/ui/frmDolore.h"
#include "assessment/ui/frmGrafico.h"
#include "assessment/ui/frmSettingPesiQO.h"
#include "clinical/ui/FRMendometriosi.h"
#include "clinical/ui/frmDoloreENG.h"
#include "clinical/ui/frmMacroMicro.h"
#include "clinical/ui/frmPatientImages.h"
#include "clinical/ui/frmTrattamenti.h"
#include "context/AppContext.h"
#include "core/Clock.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "db/ConnectionString.h"
#include "hostinfo/ui/frmSystemSettings.h"
#include "maintenance/SyntheticRegistry.h"
#include "maintenance/ui/frmManutenzione.h"
#include "profiles/ui/frmInfoUser.h"
#include "profiles/ui/frmUserProfile.h"
#include "registry/CaseRegistration.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/PatientTable.h"
#include "registry/tables/TracingTable.h"
#include "registry/ui/frmMettiInClipBoard.h"
#include "registry/ui/frmPrintTabulato.h"
#include "registry/ui/frmQODB.h"
#include "registry/ui/frmSchedaPazienteOQ.h"
#include "registry/ui/frmSelettoreColonneGriglia.h"
#include "registry/ui/frmStoriaModifiche.h"
#include "ui/ControlNames.h"
#include "ui/FRMspotTemporizzato.h"
#include "ui/MaskedDateEdit.h"
#include "ui/frmOKGrazie.h"
#include "ui/frmSINOpiccola.h"
#include "ui/frmSaveImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace {

// Takes a PNG picture of the program's panels, filled with sample data, and checks their controls
// on the way. renderPanelGallery() makes one Gallery and passes it to the shoot functions, which
// build the panels, bring them into the wanted state and call shoot() for each picture. Panels
// that need a registry get one in a temporary folder. The Gallery gathers files, findings and the
// first error in one result, which finish() completes after the last picture.
class Gallery {
public:
    explicit Gallery(const QString& folder) : m_folder(folder) {}

    // Shows the window (so that its activation runs), grabs it and hides it again.
    void shoot(QWidget& window, const QString& name) {
        window.show();
        // Delivers the pending show and layout events, so that the checks and the picture see the
        // window as it settles on the screen.
        QApplication::processEvents();
        for (const QString& control : ::unnamedControls(window)) {
            // Findings are recorded under the picture's name and do not count as errors: a gallery
            // with unnamed controls or misread labels can still be ok.
            m_result.unnamedControls << name + QStringLiteral(": ") + control;
        }
        for (const QString& label : labelsNotReadAsShown(window)) {
            m_result.misreadLabels << name + QStringLiteral(": ") + label;
        }
        const QString file = m_folder.filePath(name + QStringLiteral(".png"));
        if (window.grab().save(file, "PNG")) {
            m_result.files << file;
        } else if (m_result.error.isEmpty()) {
            m_result.error = QStringLiteral("cannot write ") + file;
        }
        window.hide();
    }

    // For a sample that could not be set up. It follows the same rule as shoot(): the first error
    // stays, and the caller returns without its pictures while the rest of the gallery is still
    // made.
    void fail(const QString& error) {
        if (m_result.error.isEmpty()) {
            m_result.error = error;
        }
    }

    GalleryResult finish() {
        // Success is derived here from the absence of an error, so this has to be called after the
        // last shoot() or fail().
        m_result.ok = m_result.error.isEmpty();
        return m_result;
    }

private:
    QDir m_folder;
    GalleryResult m_result;
};

// A text for the message panels. The name is not shown; it becomes part of the picture's file
// name.
struct SampleMessage {
    const char* name;
    QString text;
    QString title;
};

// Three lengths of text, to show how the message panels cope with one line, a few lines and
// several paragraphs. The short one comes without a title, so the panels are also pictured in that
// case.
QList<SampleMessage> sampleMessages() {
    return {
        {"short", QStringLiteral("NON CI SONO SCHEDE NEL REGISTRO!"), QString()},
        {"medium",
         QStringLiteral("Desolato, non risulta alcuna scheda nel registro\r\n\r\nIl modulo di manutenzione "
                        "dati e gestione copie di sicurezza è accessibile solo quando il registro contiene "
                        "dati, grazie"),
         QStringLiteral("Integrità motore dati")},
        {"long",
         QStringLiteral("Attentione. database non è presente alla locazione configurata!\r\n\r\nE' anche possibile "
                        "che : a) il file sia stato accidentalmente spostato, b) il volume di rete abbia un'altra "
                        "lettera e c) il file di database sia corrotto.\r\n\r\nIN OGNI CASO IL PROGRAMMA SARA' "
                        "TERMINATO"),
         QStringLiteral("ERRORE DI SISTEMA")},
    };
}

// A colour code for prepare(), with the name that marks it in the file name.
struct SampleColour {
    const char* name;
    int code;
};

constexpr SampleColour kColours[] = {{"none", kColourNone}, {"red", kColourRed}, {"green", kColourGreen}};

// A sample case as a physician types it into the chart.
CaseChart sampleCase() {
    CaseChart chart;
    chart.cognome = QStringLiteral("D'Angelo");
    chart.nome = QStringLiteral("Maria Grazia");
    chart.medicoIntervista = QStringLiteral("Dott.ssa Maria Bianchi");
    chart.dataDiNascita = QDate(1987, 4, 12);
    // The age is reckoned at now(), so it and the code made from it can differ between galleries
    // made in different years. It must be set before the speaking code, which takes it as an
    // argument.
    chart.etaPaziente = chartAge(chart.dataDiNascita, now().date());
    chart.codicePaziente = speakingCode(chart.cognome, chart.nome, chart.etaPaziente);
    chart.dataPrimaDiagnosiEndometriosi = QDate(2019, 10, 3);
    chart.dataPrimaIntervista = QDate(2024, 3, 7);
    chart.p = 1;
    chart.g = 2;
    chart.a = 1;
    chart.infertilita = true;
    chart.annotazioni = QStringLiteral("Dismenorrea dal menarca, dispareunia profonda.\nIn terapia con dienogest.");
    return chart;
}

// Puts the sample into the open chart, through the widgets for text and numbers and through the
// model for the dates and the flag. The sample's age, patient code and first interview date are
// not copied, so the chart shows its own values there.
void fillChart(frmSchedaPazienteOQ& chart, const CaseChart& sample) {
    chart.txtCognome->setText(sample.cognome);
    chart.txtNome->setText(sample.nome);
    chart.txtMedicoIntervista->setText(sample.medicoIntervista);
    chart.model().setDataDiNascita(sample.dataDiNascita);
    chart.model().setDataPrimaDiagnosiEndometriosi(sample.dataPrimaDiagnosiEndometriosi);
    chart.nP->setValue(sample.p);
    chart.nG->setValue(sample.g);
    chart.nA->setValue(sample.a);
    chart.model().setFlag(ChartField::Infertilita, sample.infertilita);
    chart.txtmemo->setPlainText(sample.annotazioni);
}

// The patient chart in both modes, on a registry of its own in a temporary folder.
void shootPatientChart(Gallery& gallery) {
    // Declared first, so that it is destroyed last: the folder is removed only after the panels
    // and the context that work on the registry inside it.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("qo.cvd"));
    const QString password = QStringLiteral("galleria");
    Database registry;
    // The order counts: the file can be created only in a valid folder, and opened only once it
    // has been created with the same password.
    if (!folder.isValid() || !createRegistryDatabase(file, password).ok() || !registry.open(file, password)) {
        gallery.fail(QStringLiteral("cannot make the sample registry of the patient chart"));
        return;
    }
    AppContext context(Installation(folder.path()), settings());
    // The open registry moves into the context, so from here on it is reached through
    // context.registry() and no longer through the local variable. The second connection is left
    // as an unopened Database.
    context.adoptConnections(std::move(registry), Database());

    frmSchedaPazienteOQ newCase(context, ChartMode::NewCase);
    newCase.load();
    gallery.shoot(newCase, QStringLiteral("frmSchedaPazienteOQ_nuovo_vuoto"));
    // The same window is used again, so the two pictures differ only by what has been filled in.
    fillChart(newCase, sampleCase());
    gallery.shoot(newCase, QStringLiteral("frmSchedaPazienteOQ_nuovo"));

    // Registered only after the pictures of the new case, which are thus taken over an empty
    // registry. The existing chart needs the number that the registration assigns.
    const Result<RegisteredCase> stored = registerCase(context.registry(), sampleCase());
    if (!stored) {
        gallery.fail(QStringLiteral("cannot register the sample case: ") + stored.error());
        return;
    }
    frmSchedaPazienteOQ existing(context, ChartMode::ExistingChart, stored->numeroPaziente);
    existing.load();
    gallery.shoot(existing, QStringLiteral("frmSchedaPazienteOQ_scheda"));
    // Closed while the temporary folder still exists, so that no registry file is open when it is
    // removed.
    context.closeConnections();
}

// The registry browser over a small demonstration registry, in a folder of its own.
void shootRegistryBrowser(Gallery& gallery) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("qo.cvd"));
    const QString password = QStringLiteral("galleria");
    Database registry;
    // One condition for the whole set-up: each step needs the one before it, and the first to fail
    // stops the chain and leaves the browser's pictures out.
    if (!folder.isValid() || !createRegistryDatabase(file, password).ok() || !registry.open(file, password) ||
        !fillDemoRegistry(registry, 24).ok()) {
        gallery.fail(QStringLiteral("cannot make the sample registry of frmQODB"));
        return;
    }
    AppContext context(Installation(folder.path()), settings());
    context.adoptConnections(std::move(registry), Database());
    frmQODB browser(context);
    browser.load();
    static_cast<void>(browser.CollegaADOControlloPazienti(QString()));
    gallery.shoot(browser, QStringLiteral("frmQODB"));
    {
        // The history of the first case: its registration and a change of its chart.
        const qint64 number = browser.selectedPatientNumber();
        // Loads the selected case to get its row ID and current chart. If it cannot be read, the
        // history is still pictured, just without the extra change.
        if (const Result<std::optional<StoredCase>> stored = loadCaseByNumber(context.registry(), number);
            stored && stored->has_value()) {
            // Works on a copy of the stored chart and alters the notes alone, so the update
            // differs from the registration in that one field.
            CaseChart chart = (*stored)->chart;
            chart.annotazioni = QStringLiteral("dismenorrea, dispareunia profonda");
            static_cast<void>(updateCase(context.registry(), (*stored)->id, chart, QString()));
        }
        frmStoriaModifiche history(context, number);
        history.load();
        gallery.shoot(history, QStringLiteral("frmStoriaModifiche"));
    }
    // Done after the plain picture, because grouping changes the same browser. The group panel is
    // shown explicitly so that it appears in the picture.
    browser.groupBy(9);
    browser.PannelloGruppi->show();
    gallery.shoot(browser, QStringLiteral("frmQODB_gruppi"));
    {
        // The statistics export's progress panel, one case into the export, held there for the picture.
        StatisticsFileExport job(context.registry(), folder.filePath(QStringLiteral("statistica.csv")), {});
        // The zero time budget makes the export return as early as it can, leaving it unfinished
        // with something to show. If it cannot start, this picture is left out without an error.
        if (job.begin().ok() && job.writeFor(std::chrono::milliseconds(0)).ok()) {
            frmEsportazioneStatistica progress(job);
            progress.load();
            // Must come before shoot(), which processes events: a timer tick there could carry the
            // export further and change the progress shown.
            progress.TimerEsportazione.stop();
            gallery.shoot(progress, QStringLiteral("frmEsportazioneStatistica"));
        }
    }
    // The export job and its panel are gone by now, as their block has ended, so nothing in it
    // still uses the connection.
    context.closeConnections();
}

// The listing panels over a small grid of sample rows.
void shootListingPanels(Gallery& gallery) {
    QTemporaryDir folder;
    // These panels work on the grid alone, so the context gets no registry connection.
    AppContext context(Installation(folder.path()), settings());
    // Declared before the grid because setModel() does not take ownership: the model has to
    // outlive the view, and locals are destroyed in reverse order.
    QStandardItemModel rows;
    rows.setHorizontalHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Cognome"), QStringLiteral("Nome"),
                                    QStringLiteral("Età"), QStringLiteral("Registrazione")});
    rows.appendRow({new QStandardItem(QStringLiteral("12")), new QStandardItem(QStringLiteral("Rossi")),
                    new QStandardItem(QStringLiteral("Maria")), new QStandardItem(QStringLiteral("34")),
                    new QStandardItem(QStringLiteral("07/03/2024"))});
    QTableView grid;
    grid.setModel(&rows);
    // Columns count from 0, so this hides the fifth, "Registrazione". The column chooser thus has
    // both shown and hidden columns to list.
    grid.setColumnHidden(4, true);
    frmSelettoreColonneGriglia chooser(context, grid);
    gallery.shoot(chooser, QStringLiteral("frmSelettoreColonneGriglia"));
    frmPrintTabulato print(context, grid);
    gallery.shoot(print, QStringLiteral("frmPrintTabulato"));
    frmMettiInClipBoard clipboard(context, grid);
    gallery.shoot(clipboard, QStringLiteral("frmMettiInClipBoard"));
}

// The maintenance panel over a small registry of synthetic cases, in a folder of its own.
void shootMaintenancePanel(Gallery& gallery) {
    QTemporaryDir folder;
    const QString registryFile = folder.filePath(QStringLiteral("qo.cvd"));
    const QString password = QStringLiteral("galleria");
    if (!folder.isValid() || !createRegistryDatabase(registryFile, password).ok()) {
        gallery.fail(QStringLiteral("cannot make the sample registry of frmManutenzione"));
        return;
    }
    Settings record = settings();
    // Unlike the other samples, this one is opened by the context itself, from the connection
    // string in its settings. The string is therefore put into the copy before the context is
    // built.
    record.registryConnection = makeConnectionString(registryFile, password);
    AppContext context(Installation(folder.path()), record);
    // The cases can be inserted only into an open registry, so a failed opening skips the filling
    // and both end in the same error.
    if (!context.openRegistry() || !insertSyntheticCases(context.registry(), {23, 3, 0}).ok()) {
        gallery.fail(QStringLiteral("cannot fill the sample registry of frmManutenzione"));
        return;
    }
    frmManutenzione panel(context);
    gallery.shoot(panel, QStringLiteral("frmManutenzione"));
}

// The user profile of a sample institution and the host settings panel (on this computer's own facts, each tab), in
// a folder of their own.
void shootProfileAndHostPanels(Gallery& gallery) {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        gallery.fail(QStringLiteral("cannot make the folder of frmUserProfile"));
        return;
    }
    // A copy of the run's settings: the invented institution below is seen by this context alone
    // and does not touch the settings the other samples start from.
    Settings record = settings();
    record.Istituzione = QStringLiteral("Ospedale Sant'Anna");
    record.Dipartimento = QStringLiteral("Ginecologia e Ostetricia");
    record.Indirizzo = QStringLiteral("Corso Spezia 60");
    record.Città = QStringLiteral("Torino");
    record.CapZip = QStringLiteral("10126");
    record.Titolo = QStringLiteral("Prof.ssa");
    record.NomeCapo = QStringLiteral("Maria Bianchi");
    record.Telefoni = QStringLiteral("011 313 4444");
    record.eMail = QStringLiteral("ginecologia@example.org");
    AppContext context(Installation(folder.path()), record);
    {
        frmUserProfile profile(context);
        profile.load();
        gallery.shoot(profile, QStringLiteral("frmUserProfile"));
        frmInfoUser information(context);
        information.load();
        gallery.shoot(information, QStringLiteral("frmInfoUser"));
    }
    frmSystemSettings host(context);
    host.load();
    // The position in this array is the tab's index, and the string is the picture's file name. A
    // further tab needs a name here and a higher loop bound.
    const char* const tabs[] = {"frmSystemSettings", "frmSystemSettings_storage", "frmSystemSettings_features"};
    for (int tab = 0; tab < 3; ++tab) {
        host.SSTab1->setCurrentIndex(tab);
        gallery.shoot(host, QString::fromLatin1(tabs[tab]));
    }
}

// The assessment panels work on a registry: a temporary one holding a sample case with one stored tracing.
class SampleRegistry {
public:
    // The patient number shared by the patient row and its tracings. Panels address a tracing by
    // this number together with the follow-up ordinal.
    static constexpr qint64 kPatient = 1540021;

    SampleRegistry() : m_context(Installation(m_dir.path()), settings()) {
        const QString path = m_dir.filePath(QStringLiteral("qo.cvd"));
        Database registry;
        if (!m_dir.isValid() || !createRegistryDatabase(path, QStringLiteral("gallery")).ok() ||
            !registry.open(path, QStringLiteral("gallery"))) {
            return;
        }
        m_context.adoptConnections(std::move(registry), Database());
        storeSampleTracing();
    }

    [[nodiscard]] AppContext& context() { return m_context; }

private:
    // Writes the patient, then two bare tracing rows, and finally fills in the first of them. The
    // second stays without scores, so that it can serve as a tracing that is still to be compiled.
    void storeSampleTracing() {
        Database& db = m_context.registry();
        static_cast<void>(insertPatient(db, {{QStringLiteral("NumeroPaziente"), kPatient},
                                             {QStringLiteral("CodicePaziente"), QStringLiteral("BIAMAR34")},
                                             {QStringLiteral("CognomeInChiaro"), QStringLiteral("BIANCHI")},
                                             {QStringLiteral("Nome"), QStringLiteral("MARIA")},
                                             {QStringLiteral("DataPrimaIntervista"), QStringLiteral("2024-01-15")}}));
        for (int ordinal : {1, 2}) {
            static_cast<void>(insertTracing(db, {{QStringLiteral("NumeroPaziente"), kPatient},
                                                 {QStringLiteral("OrdinaleFollowup"), ordinal},
                                                 {QStringLiteral("CodicePaziente"), QStringLiteral("BIAMAR34")}}));
        }
        TracingSheet sheet;
        sheet.AzzeraInterfaccia();
        sheet.setChecked(Control::chkRapportiSessuali, true);
        // Control and value pairs, applied in one go by the loop below. They reach the registry
        // only through the sheet's scores, so a control added here must be set before
        // storeScoresInto() is called.
        const std::pair<Control, int> answers[] = {
            {Control::SliderIDM, 8},    {Control::SliderIDP, 6},    {Control::SliderDRS, 7},
            {Control::hs1, 6},          {Control::hs3, 8},          {Control::hs5, 4},
            {Control::SliderFisico, 9}, {Control::SliderSonno, 12}, {Control::SliderIntellettivo, 5},
            {Control::barraAlvo5, 7},   {Control::HSUREA4, 3},      {Control::HSMalditesta, 5},
            {Control::hsvm1, 6},        {Control::hsvm3, 8},        {Control::hsvm5, 9}};
        for (const auto& [control, value] : answers) {
            sheet.setValue(control, value);
        }
        sheet.setChecked(Control::chkAA, true);
        sheet.setChecked(headacheKind(1), true);
        // Exams 1 and 3 are both selected, but only the first has its result ticked: exam == 1 is
        // true for 1 and false for 3. The sheet thus shows both states.
        for (int exam : {1, 3}) {
            sheet.setChecked(examSelection(exam), true);
            sheet.setChecked(resultCheck(exam), exam == 1);
        }
        // Reads the first tracing back, because storing the scores works on the row as the
        // registry holds it, not on the values inserted above.
        const Result<QList<TracingRow>> rows = PuntaADOControlloTracciato(db, kPatient, 1);
        if (!rows || rows->isEmpty()) {
            return;
        }
        TracingRegistration registration{{}, QDate(2024, 2, 6), QStringLiteral("Gallery"), {}, {}};
        // The sheet must be complete by now: the registration takes its scores here, and later
        // changes to the sheet would not be stored.
        sheet.storeScoresInto(registration.scores);
        static_cast<void>(AssegnaRecordSetDelTracciatoPuntato(db, m_dir.path(), rows->front(), registration));
    }

    // The order of these two members matters. The context is initialised from the folder's path,
    // so the folder must be built first; it is also destroyed last, once the context is gone.
    QTemporaryDir m_dir;
    AppContext m_context;
};

// The blocks share one sample registry, so their order matters: the last but one changes the
// second tracing, which an earlier block pictures before it has a date or a score. The braces
// close each panel before the next is built.
void shootAssessmentPanels(Gallery& gallery) {
    SampleRegistry sample;
    AppContext& context = sample.context();
    {
        frmDolore stored(context, TracingMode::OpenStored, {SampleRegistry::kPatient, 1});
        for (SubPanel panel : {SubPanel::SVA, SubPanel::IQD, SubPanel::VID, SubPanel::VM}) {
            // Chooses the sub-panel through the sheet's own list control, so the window follows as
            // it does for any change of the sheet. The sub-panel's code ends the file name, giving
            // four pictures of one window.
            stored.sheet().setValue(Control::listaPannelliDoloreIta, static_cast<int>(panel));
            gallery.shoot(stored, QStringLiteral("frmDolore_") + subPanelCode(panel));
        }
        stored.switchCharts();
        gallery.shoot(stored, QStringLiteral("frmDolore_radiante"));
        // shoot() has hidden the window again, so it is shown once more before being asked for its
        // visible chart. That chart supplies both the bitmap and the SVG offered by the save
        // panel.
        stored.show();
        QApplication::processEvents();
        TracingChart* chart = stored.visibleChart();
        frmSaveImage save(context.installation(), ChartPicture{chart->picture(), chart->svg()});
        gallery.shoot(save, QStringLiteral("frmSaveImage"));
        stored.hide();
    }
    {
        // Uses the second tracing, which has been inserted but not filled in. This has to happen
        // before the trend block below writes a date and a score into it.
        frmDolore first(context, TracingMode::NewFirstTracing, {SampleRegistry::kPatient, 2});
        gallery.shoot(first, QStringLiteral("frmDolore_nuovo"));
    }
    {
        // Built with the context alone, as openTracing() does for a simulation: there is no mode
        // and no tracing key.
        frmDolore simulation(context);
        gallery.shoot(simulation, QStringLiteral("frmDolore_simulazione"));
    }
    {
        frmSettingPesiQO grid(context);
        gallery.shoot(grid, QStringLiteral("frmSettingPesiQO"));
        // Grouping follows the plain picture, since both are taken from the same window.
        grid.groupBy(0);
        gallery.shoot(grid, QStringLiteral("frmSettingPesiQO_gruppi"));
    }
    {
        // The sample case's second follow-up at the alert level and a third at the alarm level.
        Database& db = context.registry();
        // The update goes by the row's ID, which only the registry knows, so the second tracing is
        // looked up first by patient and ordinal.
        if (const Result<QList<TracingRow>> second = PuntaADOControlloTracciato(db, SampleRegistry::kPatient, 2);
            second && !second->isEmpty()) {
            static_cast<void>(updateTracingColumns(
                db, second->front().value(u"ID").toLongLong(),
                {{QStringLiteral("DataTracciato"), QStringLiteral("2024-06-03")}, {QStringLiteral("QO"), 22.4}}));
        }
        static_cast<void>(insertTracing(db, {{QStringLiteral("NumeroPaziente"), SampleRegistry::kPatient},
                                             {QStringLiteral("OrdinaleFollowup"), 3},
                                             {QStringLiteral("CodicePaziente"), QStringLiteral("BIAMAR34")},
                                             {QStringLiteral("DataTracciato"), QStringLiteral("2025-01-20")},
                                             {QStringLiteral("QO"), 36.75}}));
        // Built after the rows above are written. The panel is given only the patient number, so
        // whatever the curve is to show must already be in the registry.
        frmGrafico trend(context, SampleRegistry::kPatient, trendTitle(QStringLiteral("BIANCHI")));
        gallery.shoot(trend, QStringLiteral("frmGrafico"));
        FrmFUPRadianti radial;
        gallery.shoot(radial, QStringLiteral("FrmFUPRadianti"));
    }
    {
        FrmModelloDolore model(context);
        model.startSimulation();
        // Starts at 1, so it gives kRounds - 1 ticks; with kRounds at 10 that would be nine.
        // Calling the ticks directly brings the model to that point at once, without waiting.
        for (int round = 1; round < ModelSimulation::kRounds; ++round) {
            model.simulationTick();
        }
        gallery.shoot(model, QStringLiteral("FrmModelloDolore"));
    }
}

// The companions of the sample case's registered tracing: its treatments, and the pain questionnaire on each sheet.
void shootClinicalPanels(Gallery& gallery) {
    SampleRegistry sample;
    AppContext& context = sample.context();
    if (const Result<QList<TracingRow>> first =
            PuntaADOControlloTracciato(context.registry(), SampleRegistry::kPatient, 1);
        first && !first->isEmpty()) {
        // Written before the treatments panel is loaded, so that it finds them. The lists are
        // strings of 0 and 1 separated by bars, one place for each entry: in the first, places 1,
        // 4 and 7 of eight are set.
        static_cast<void>(
            updateTracingColumns(context.registry(), first->front().value(u"ID").toLongLong(),
                                 {{QStringLiteral("ListaTrattamentiEffettuati"), QStringLiteral("1|0|0|1|0|0|1|0")},
                                  {QStringLiteral("TipoProgestinico"), QStringLiteral("senza sospensione")},
                                  {QStringLiteral("PeriodoProgestinico"), QStringLiteral("da 180 gg")},
                                  {QStringLiteral("PeriodoAntidolorifici"), QStringLiteral("da 30 gg")},
                                  {QStringLiteral("ListaTrattamentiConsigliati"), QStringLiteral("0|1|0|1")},
                                  {QStringLiteral("ListaDiagnostica"), QStringLiteral("0|1|0|1|0|0|1|0|0|0")},
                                  {QStringLiteral("TrattamentoChirugico"), true},
                                  {QStringLiteral("TipoTrattamentoChirurgico"), QStringLiteral("multidisciplinare")},
                                  {QStringLiteral("NotePreChirurgia"),
                                   QStringLiteral("Ricovero programmato, consulenza urologica prima.")}}));
    }
    {
        frmTrattamenti treatments(context, {SampleRegistry::kPatient, 1});
        treatments.load();
        gallery.shoot(treatments, QStringLiteral("frmTrattamenti"));
        // Turns the same window to its second tab, as tab indices start at 0.
        treatments.tabbaTrattamenti->setCurrentIndex(1);
        gallery.shoot(treatments, QStringLiteral("frmTrattamenti_consigliato"));
    }
    {
        frmDoloreENG pain(context, TracingKey{SampleRegistry::kPatient, 1});
        pain.load();
        // A reference to the panel's own questionnaire, not a copy: what is set here is what the
        // panel draws. The answers are given once, and the loop below only changes the sheet.
        PainQuestionnaire& answers = pain.questionnaire();
        answers.setVas(7);
        answers.clickIntensity(3);
        // Each pair is a descriptor's index and the mark it receives. The descriptors not listed
        // stay as load() left them.
        for (const auto& [descriptor, mark] : {std::pair{0, 2}, {2, 3}, {4, 3}, {7, 1}, {9, 2}}) {
            answers.setMark(descriptor, mark);
        }
        answers.setChoice(SeveritySection::Dysmenorrhea, 1);
        answers.setChoice(SeveritySection::DeepDyspareunia, 0);
        answers.setChoice(SeveritySection::NonmenstrualPain, 2);
        for (int sheet = 0; sheet < kPainSheetCount; ++sheet) {
            // The cast relies on the PainSheet values running from 0 to kPainSheetCount - 1
            // without gaps.
            answers.setSheet(static_cast<PainSheet>(sheet));
            gallery.shoot(pain, QStringLiteral("frmDoloreENG_") + painSheetCode(static_cast<PainSheet>(sheet)));
        }
    }
}

// The clinical companions of the sample case's first tracing: the surgery found, its staging, the still images.
void shootSurgicalPanels(Gallery& gallery) {
    SampleRegistry sample;
    AppContext& context = sample.context();
    const TracingKey tracing{SampleRegistry::kPatient, 1};
    {
        // Built without the browsed-patient callback that openSurgery() passes, since no registry
        // browser is open here.
        frmMacroMicro surgery(context, tracing);
        surgery.load();
        // The untouched panel is pictured first, because the entries below are made in the same
        // window.
        gallery.shoot(surgery, QStringLiteral("frmMacroMicro_vuoto"));
        surgery.dtIntervento->setDate(QDate(2024, 2, 20));
        surgery.ComboIntervento->setCurrentIndex(0);
        // click() acts as the user's click does, so the panel's handlers run. It does nothing on a
        // disabled box, so a box that depends on another must be clicked after it; keep this
        // order.
        surgery.chkPresenzaEndometriosi->click();
        surgery.chkEndometriosiOvarica->click();
        surgery.cmbConfermaEndometriosiOvarica->setCurrentIndex(0);
        surgery.chkEndometriosiProfonda->click();
        surgery.chkPresenzaDiAderenze->click();
        surgery.txtNoteChirurgia->setText(QStringLiteral("endometrioma ovarico destro"));
        gallery.shoot(surgery, QStringLiteral("frmMacroMicro"));
    }
    {
        FRMendometriosi staging(context, tracing, QDate(2024, 2, 20));
        // Switched off before loading, so that the picture does not catch the stage halfway
        // through an animation.
        staging.setStageAnimation(false);
        staging.load();
        // Row and column of the matrix cells to click, counted from 0; the staging shown follows
        // from these four clicks.
        for (const auto& [row, column] : {std::pair{3, 1}, std::pair{1, 1}, std::pair{6, 0}, std::pair{8, 1}}) {
            staging.matrix().click(row, column);
        }
        gallery.shoot(staging, QStringLiteral("FRMendometriosi"));
    }
    {
        frmPatientImages images(context);
        // The panel is built without a tracing here, so the caption, a patient code and a date, is
        // set by hand.
        images.setWindowTitle(QStringLiteral("BIAMAR34 ( 20/02/2024)"));
        gallery.shoot(images, QStringLiteral("frmPatientImages"));
        images.chooseSlot(1);
        gallery.shoot(images, QStringLiteral("frmPatientImages_scelta"));
    }
}

} // namespace

GalleryResult renderPanelGallery(const QString& outputFolder) {
    // mkpath() also makes missing parent folders and succeeds if the folder is already there. This
    // is the only failure that ends the run before any picture is taken.
    if (!QDir().mkpath(outputFolder)) {
        return {false, QStringLiteral("cannot create ") + outputFolder, {}, {}, {}};
    }
    Gallery gallery(outputFolder);

    {
        frmSplash splash;
        splash.setMonitor(QStringLiteral("User interface settings..."), 40);
        gallery.shoot(splash, QStringLiteral("frmSplash"));
    }
    {
        // An empty first string pictures the menu without a network location; the second menu is
        // given one. Neither has any action, unlike the third.
        frmIPE menu({QString(), QStringLiteral("Dott.ssa Maria Bianchi")}, {}, {});
        gallery.shoot(menu, QStringLiteral("frmIPE"));
        frmIPE network({QStringLiteral("\\\\server\\clinica"), QStringLiteral("Dott. Paolo Verdi")}, {}, {});
        gallery.shoot(network, QStringLiteral("frmIPE_network"));
        // As the menu looks once every panel it opens exists.
        const MainMenuActions::Action nothing = [](QWidget&) {};
        // Five empty actions, as many as mainMenuActionsFor() fills. They make the menu treat its
        // panels as present, although nothing would open.
        frmIPE complete({QString(), QStringLiteral("Dott.ssa Maria Bianchi")},
                        {nothing, nothing, nothing, nothing, nothing}, {});
        gallery.shoot(complete, QStringLiteral("frmIPE_all_panels"));
    }
    {
        frmShellSwitches help;
        gallery.shoot(help, QStringLiteral("frmShellSwitches"));
    }
    // Three texts in three colours on two panels give 18 pictures, with names such as
    // frmOKGrazie_short_red. New panels are built for each combination, so no text or colour
    // carries over from the one before.
    for (const SampleMessage& message : sampleMessages()) {
        for (const SampleColour& colour : kColours) {
            const QString suffix =
                QStringLiteral("_%1_%2").arg(QLatin1String(message.name), QLatin1String(colour.name));
            frmOKGrazie ok;
            ok.prepare(colour.code, message.text, message.title);
            gallery.shoot(ok, QStringLiteral("frmOKGrazie") + suffix);
            frmSINOpiccola question;
            question.prepare(colour.code, message.text, message.title);
            gallery.shoot(question, QStringLiteral("frmSINOpiccola") + suffix);
        }
    }
    {
        FRMspotTemporizzato notice;
        notice.start(QStringLiteral("processed, thanks..."), 1500);
        gallery.shoot(notice, QStringLiteral("FRMspotTemporizzato"));
        // The notice is pictured while its timer runs, and the timer is stopped as soon as the
        // picture is taken.
        notice.TimerSpot.stop();
    }
    // Each of these functions builds its sample in a temporary folder of its own, so none depends
    // on what another has written, and a sample that fails leaves the others unaffected.
    shootMaintenancePanel(gallery);
    shootProfileAndHostPanels(gallery);
    {
        frmSplashAutore credits;
        gallery.shoot(credits, QStringLiteral("frmSplashAutore"));
        frmLogoCV about;
        gallery.shoot(about, QStringLiteral("frmLogoCV"));
    }
    shootPatientChart(gallery);
    shootRegistryBrowser(gallery);
    shootListingPanels(gallery);
    shootAssessmentPanels(gallery);
    shootClinicalPanels(gallery);
    shootSurgicalPanels(gallery);
    return gallery.finish();
}
