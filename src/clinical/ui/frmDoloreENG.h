// The pain classification panel frmDoloreENG ("NELTA : McGILL PAIN CLASSIFICATION"): an English pain questionnaire
// the physician fills with the patient during a tracing and prints - four sheets at one place (the visual analogue
// scale, the pain rating grid, the overall intensity, the Biberoglu and Behrman scale), the summary lines and the
// score. Every value and label is the questionnaire's (PainQuestionnaire); the panel binds its widgets to it.
//
// Opened with nothing (a simulation, a tracing not registered yet) it only prints; opened on a registered tracing
// it shows the questionnaire kept with that tracing, if any, and "ARCHIVIA" keeps the one shown:
//     frmDoloreENG panel(context, std::nullopt, &tracingPanel);
//     frmDoloreENG panel(context, TracingKey{patientNumber, ordinal}, &tracingPanel);
#pragma once

#include "clinical/PainQuestionnaire.h"
#include "context/PanelOpener.h"
#include "ui/PanelSupport.h"

#include <array>
#include <optional>

class AppContext;
class MaskedDateEdit;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;

class frmDoloreENG final : public QoPanel {
    Q_OBJECT
public:
    frmDoloreENG(AppContext& context, std::optional<TracingKey> tracing, QWidget* parent = nullptr);

    [[nodiscard]] PainQuestionnaire& questionnaire() { return m_questionnaire; }
    [[nodiscard]] QLabel* label(PainLabel which) const { return m_labels[static_cast<std::size_t>(which)]; }
    // The box of a descriptor's mark in the rating grid.
    [[nodiscard]] QCheckBox* markBox(int descriptor, int mark) const;
    // The list of a section of the severity scale (ComboA, ComboB, ComboC).
    [[nodiscard]] QComboBox* sectionList(SeveritySection section) const;
    // The ID of the tracing row the questionnaire is kept with (0: none).
    [[nodiscard]] qint64 tracingId() const { return m_tracingId; }

    // "PRINT": the panel as shown, through the viewer; the notice; the panel closes.
    void print();
    // "LITERATURE": the reference document of the templates folder, or the message that it is missing.
    void openLiterature();
    // "ARCHIVIA": keeps the questionnaire with the tracing; the notice, or the message of the failure.
    void archive();

    QComboBox* listaPannelliDoloreIta;
    QComboBox* ListanATIONALISATION;
    QLineEdit* txtPaziente;
    MaskedDateEdit* TDBDate1;
    QStackedWidget* pannelli;
    std::array<QWidget*, kPainSheetCount> sheets{};
    QSlider* sLIDEbAR;
    QProgressBar* progressbAR;
    std::array<QCheckBox*, kIntensityBoxCount> chkVIDT{};
    QComboBox* ComboA;
    QComboBox* ComboB;
    QComboBox* ComboC;
    QGroupBox* PITtOTALEita;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* cmdArchivia;

protected:
    void onLoad() override;

private:
    QWidget* buildHeader();
    QWidget* buildScale();
    QWidget* buildGrid();
    QWidget* buildIntensity();
    QWidget* buildSeverity();
    QWidget* buildSummary();
    QWidget* buildButtons();
    // A value label named after the questionnaire's label, read as the value it shows, its caption as its label.
    QLabel* makeValue(PainLabel which, QWidget* caption, QWidget* parent);
    // A caption and its value label in large bold type, on a row of their own at the end of the layout.
    void addLargeValueRow(QBoxLayout* layout, const QString& caption, PainLabel which, QWidget* parent);
    void bindQuestionnaire();
    void showSheet(PainSheet sheet);

    AppContext& m_context;
    std::optional<TracingKey> m_tracing;
    qint64 m_tracingId = 0;
    PainQuestionnaire m_questionnaire;
    std::array<QLabel*, kPainLabelCount> m_labels{};
    std::array<std::array<QCheckBox*, 4>, kPainDescriptorCount> m_marks{};
    std::array<QButtonGroup*, kPainDescriptorCount> m_markGroups{};
    QButtonGroup* m_intensityGroup = nullptr;
};
