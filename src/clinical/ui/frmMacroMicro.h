// The surgery panel frmMacroMicro: what a surgical procedure found for a registered tracing (macroscopy,
// histological confirmations, adhesions, notes), stored into the tracing's row; the way into the rASRM staging and
// the attached images of the tracing. It may also give the case, when the registry browser shows it without one,
// the surgery date as its date of first diagnosis.
//
//     frmMacroMicro surgery(context, {patientNumber, ordinal}, browsedPatient, &tracingPanel);
//     openModalPanel(surgery); // not shown when the tracing row cannot be read
#pragma once

#include "context/PanelOpener.h"
#include "ui/FormTable.h"
#include "ui/PanelSupport.h"

#include <functional>
#include <optional>

class AppContext;
class MaskedDateEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The case the registry browser shows as its current row while it is open; nullopt when it is not open.
using BrowsedPatient = std::function<std::optional<qint64>()>;

class frmMacroMicro final : public QoPanel {
    Q_OBJECT
public:
    frmMacroMicro(AppContext& context, TracingKey tracing, BrowsedPatient browsedPatient = {},
                  QWidget* parent = nullptr);
    ~frmMacroMicro() override;

    // The ID of the tracing row the panel works on (0 until loaded).
    [[nodiscard]] qint64 tracingId() const { return m_tracingId; }
    [[nodiscard]] const FormControls& form() const { return m_form; }

    MaskedDateEdit* dtIntervento;
    QComboBox* ComboIntervento;
    QCheckBox* chkAssenzaEndometriosi;
    QCheckBox* chkPresenzaEndometriosi;
    QGroupBox* picEndometriosi;
    QCheckBox* chkEndometriosiPeritoneale;
    QCheckBox* chkEndometriosiOvarica;
    QCheckBox* chkEndometriosiProfonda;
    QCheckBox* chkPresenzaDiAderenze;
    QComboBox* cmbConfermaAssenzaEndometriosi;
    QComboBox* cmbConfermaEndometriosiPeritoneale;
    QComboBox* cmbConfermaEndometriosiOvarica;
    QComboBox* cmbConfermaEndometriosiProfonda;
    QLineEdit* txtNoteChirurgia;
    QPlainTextEdit* txtDettagliIntervento;
    QLineEdit* txtNumeroPaziente;
    QLineEdit* txtOrdinaleFollowUp;
    QPushButton* cmdRegistraQO;
    QPushButton* Command2;
    QPushButton* Command1;
    QPushButton* cmdASRM;
    QToolButton* btShotImage;

protected:
    void onLoad() override;

private:
    void bindRules();
    void boxChanged(QCheckBox* box, bool ticked);
    // The exclusive partner of a box (groups 11 and 122), or nullptr.
    [[nodiscard]] QCheckBox* partnerOf(QCheckBox* box) const;
    [[nodiscard]] QComboBox* confirmationOf(QCheckBox* box) const;
    void clearTypes();
    void registerSurgery();
    void reset();
    void openStaging();
    void openImages();

    AppContext& m_context;
    TracingKey m_tracing;
    BrowsedPatient m_browsedPatient;
    FormControls m_form;
    qint64 m_tracingId = 0;
    bool m_loading = false;
};
