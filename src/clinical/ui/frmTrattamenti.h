// The treatments panel frmTrattamenti ("QO-TARN : trattamenti"): for the tracing open in the tracing panel, the
// treatments the patient has had and for how long, the recommended treatments and diagnostic investigations, and
// whether surgery is planned. Every rule is the treatments record's (TreatmentRecord); the panel binds its widgets to
// it, fills it from the tracing's Tracciati row when it loads, and "AGGIORNA" stores it back in one transaction.
//
//     frmTrattamenti panel(context, {patientNumber, ordinal}, &tracingPanel);
//     openModalPanel(panel);   // a tracing that cannot be read vetoes the showing, after the system's message
#pragma once

#include "clinical/TreatmentRecord.h"
#include "context/PanelOpener.h"
#include "ui/PanelSupport.h"

#include <array>

class AppContext;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class frmTrattamenti final : public QoPanel {
    Q_OBJECT
public:
    frmTrattamenti(AppContext& context, TracingKey tracing, QWidget* parent = nullptr);

    [[nodiscard]] TreatmentRecord& record() { return m_record; }
    [[nodiscard]] QListWidget* list(TreatmentList which) const;
    // The combo box of a text (ComboPeriodo(i), cmbTipoEstroProgestinico, cmbChirurgia); null for the notes.
    [[nodiscard]] QComboBox* box(TreatmentText text) const;
    // The ID of the tracing row the panel stores into (0 before loading).
    [[nodiscard]] qint64 tracingId() const { return m_tracingId; }

    // "AGGIORNA": stores every field; after the notice the panel closes. A failed store tells the user and keeps
    // the panel open, the row as it was.
    void store();
    // "STAMPA": the panel as shown, through the viewer.
    void print();

    QTabWidget* tabbaTrattamenti;
    QListWidget* ListaEffettuati;
    QComboBox* cmbTipoEstroProgestinico;
    std::array<QComboBox*, kPeriodBoxCount> ComboPeriodo{};
    QListWidget* ListaConsigliati;
    QListWidget* ListaDiagnostiche;
    QCheckBox* chkCHIRURGIA;
    QComboBox* cmbChirurgia;
    QPlainTextEdit* txtNoteChirurgia;
    QPushButton* cmdRegistraQO;
    QPushButton* Command2;
    QPushButton* Command1;

protected:
    void onLoad() override;

private:
    QWidget* buildPerformed();
    QWidget* buildRecommended();
    void bindRecord();
    void showText(TreatmentText text, const QString& value);

    AppContext& m_context;
    TracingKey m_tracing;
    TreatmentRecord m_record;
    qint64 m_tracingId = 0;
};
