// The patient chart frmSchedaPazienteOQ: the anagraphic and anamnestic chart of a case. In new-case mode the
// physician fills it and registers the case with its first tracing ("REGISTRA"), then the chart hands over to the
// tracing panel; in existing-chart mode (from the registry browser) it shows a stored chart with its identity locked
// and stores the revisions ("AGGIORNA"), the identity being unlocked only by "DEROGA IN MODIFICA".
//
// The controls are views of a PatientChartModel; registration, update, loading and the homonym check are the
// services of registry/CaseRegistration.h on the run's registry connection.
//
//     frmSchedaPazienteOQ chart(context, ChartMode::ExistingChart, patientNumber, &browser);
//     openModalPanel(chart); // not shown when the chart cannot be read
#pragma once

#include "context/PanelOpener.h"
#include "registry/CaseRegistration.h"
#include "registry/PatientChart.h"
#include "ui/PanelSupport.h"

#include <functional>
#include <optional>

class AppContext;
class MaskedDateEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class frmSchedaPazienteOQ final : public QoPanel {
    Q_OBJECT
public:
    // A chart for a new case.
    frmSchedaPazienteOQ(AppContext& context, ChartMode mode, QWidget* parent = nullptr);
    // The chart of the case with this patient number (existing-chart mode).
    frmSchedaPazienteOQ(AppContext& context, ChartMode mode, qint64 patientNumber, QWidget* parent = nullptr);
    ~frmSchedaPazienteOQ() override;

    // The chart while one is loaded (the panel is a single instance), else nullptr.
    [[nodiscard]] static frmSchedaPazienteOQ* loadedInstance();

    [[nodiscard]] ChartMode mode() const { return m_mode; }
    [[nodiscard]] PatientChartModel& model() { return m_model; }

    // Reads the chart's rows: in new-case mode it checks that the patients can be read, in existing-chart mode it
    // reads the case's row. On failure: the OK panel "ACCESSO DATI NON RIUSCITO", a line break and the error; false.
    [[nodiscard]] bool CollegaADOControlloPazienti();
    // Copies the row read into the controls and shows picEditing.
    void CaricaControlliDaRecordSet();

    QWidget* picTestata;
    QLabel* lbTitolo;
    QWidget* picEditing;
    QLabel* LBID;
    QLabel* lbGUID;
    QLabel* lbNumeroPaziente;
    QLabel* lbCognome;
    QLineEdit* txtCognome;
    QLabel* lbNome;
    QLineEdit* txtNome;
    QLabel* lbMedicoIntervista;
    QLineEdit* txtMedicoIntervista;
    QLabel* lbCodice;
    QLineEdit* txtCodice;
    QLabel* lbDataIntervista;
    MaskedDateEdit* dtDataIntervista;
    QLabel* lbDataDiNascita;
    MaskedDateEdit* dtDataDiNascita;
    QSpinBox* nEta; // nEtà
    QLabel* lbDataPrimaDiagnosi;
    MaskedDateEdit* dtDataPrimaDiagnosi;
    QGroupBox* frameAnamnesi;
    QSpinBox* nP;
    QSpinBox* nG;
    QSpinBox* nA;
    QSpinBox* nE;
    QCheckBox* CHKfamiliare;
    QCheckBox* chkInfertile;
    QCheckBox* chkCasoControllo;
    QLabel* lbAnnotazioni;
    QPlainTextEdit* txtmemo;
    QPushButton* CMDAzzera;
    QPushButton* cmdRegistra;
    QPushButton* cmdAggiorna;
    QPushButton* Command3;
    QPushButton* Command2;
    QPushButton* Command1;
    QPushButton* cmdEsci;

signals:
    // A new case and its first tracing were stored.
    void caseRegistered(qint64 patientNumber);
    // The stored chart was updated (the registry browser refreshes its list).
    void chartUpdated(qint64 patientNumber);

protected:
    void onLoad() override;

private:
    frmSchedaPazienteOQ(AppContext& context, ChartMode mode, std::optional<qint64> patientNumber, QWidget* parent);
    void buildControls();
    void bindModel();
    void showField(ChartField field);
    void showStoredLabels();
    void lockIdentity();
    void setIdentityColour(const QString& styleSheet);

    void onRegistra();
    void onAggiorna();
    void onDeroga();
    void onStampa();

    AppContext& m_context;
    ChartMode m_mode;
    std::optional<qint64> m_patientNumber;
    PatientChartModel m_model;
    std::optional<StoredCase> m_stored; // the row read, or the one just registered
};
