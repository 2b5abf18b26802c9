// The pain classification questionnaire (frmDoloreENG): the present pain intensity on a visual analogue scale, the
// pain rating grid after the McGill short form, the overall intensity of the pain experience and the Biberoglu and
// Behrman symptom severity scale, with the summary lines and the score. The panel's controls and labels are views
// of this model; every label is a text, and a label reacts only when its text changes: a value label is copied into
// its summary line, and a summary line that changes recomputes the score (CalcolaGrandTotale).
//
// The questionnaire may be kept with a registered tracing (storeQuestionnaire), one per tracing, and shown again
// when the panel is opened on that tracing (loadQuestionnaire).
#pragma once

#include "base/Result.h"
#include "registry/tables/TableRowWriter.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <array>

class Database;

// The four sheets, at one place; the selector's values are their codes.
enum class PainSheet { SVA, IQD, VID, BIB };
inline constexpr int kPainSheetCount = 4;
[[nodiscard]] QString painSheetCode(PainSheet sheet);
[[nodiscard]] QString painSheetDescription(PainSheet sheet);
// The frame of a sheet: PICsvaita, picIQDITA, picVIDita, PicBIB.
[[nodiscard]] QString painSheetFrame(PainSheet sheet);

// The labels of the panel: the five values, their five summary lines, the score and the three descriptions.
enum class PainLabel {
    lbSVAitaValore,
    lbVIDita,
    lbIQDS,
    lbIQDL,
    lbIQDTotitaValore,
    lbSVAitaValoreTot,
    lbVIDitatot,
    lbIQDStot,
    lbIQDLtot,
    lbIQDitaValoretot,
    lbIQDTotTot,
    lbA,
    lbB,
    lbC,
};
inline constexpr int kPainLabelCount = 14;
[[nodiscard]] QString painLabelName(PainLabel label);

// The rating grid: twelve descriptors (nine sensory, three affective), each marked none, mild, high or severe.
// The marks are stored by position: descriptors may only be added at the end.
inline constexpr int kPainDescriptorCount = 12;
inline constexpr int kSensoryDescriptorCount = 9;
[[nodiscard]] const QStringList& painDescriptors();
[[nodiscard]] const QStringList& painMarkCaptions();

// The overall intensity boxes chkVIDT(0..5) and their levels ("0 No pain" ... "5 Excruciating").
inline constexpr int kIntensityBoxCount = 6;
[[nodiscard]] const QStringList& intensityLevels();

// The three sections of the Biberoglu and Behrman scale (ComboA, ComboB, ComboC).
enum class SeveritySection { Dysmenorrhea, DeepDyspareunia, NonmenstrualPain };
inline constexpr int kSeveritySectionCount = 3;
[[nodiscard]] QString severitySectionCaption(SeveritySection section);
[[nodiscard]] const QStringList& severityItems(SeveritySection section);
[[nodiscard]] const QStringList& severityDescriptions(SeveritySection section);

// The number at the start of a text ("7", "12 mm", " 3.5"), 0 when it starts with none.
[[nodiscard]] double leadingNumber(const QString& text);

class PainQuestionnaire final : public QObject {
    Q_OBJECT
public:
    explicit PainQuestionnaire(QObject* parent = nullptr);

    // As the panel loads: every value 0 and its summary 0, the score 0, intensity box 0 and every descriptor
    // "none" ticked, Dysmenorrhea "Severe" (with its description), the other sections unchosen, the SVA sheet,
    // today's date.
    void reset();

    [[nodiscard]] int vas() const { return m_vas; }
    // The slider moved: the bar keeps the value within 0 to 10; lbSVAitaValore shows it.
    void setVas(int value);

    // The intensity box ticked (-1: none; a box clicked again keeps it ticked).
    [[nodiscard]] int intensityBox() const { return m_intensityBox; }
    // Box i clicked: it is the ticked one, and lbVIDita shows i.
    void clickIntensity(int box);

    [[nodiscard]] int mark(int descriptor) const;
    // The descriptor's mark (0 none, 1 mild, 2 high, 3 severe): one of its four boxes, the others cleared.
    void setMark(int descriptor, int mark);

    // The index chosen in a section's list (-1: none).
    [[nodiscard]] int choice(SeveritySection section) const;
    // Choosing index k shows the section's description k.
    void setChoice(SeveritySection section, int index);

    [[nodiscard]] PainSheet sheet() const { return m_sheet; }
    void setSheet(PainSheet sheet);
    // By the selector's value ("SVA", "IQD", "VID", "BIB"); false for any other.
    bool selectSheet(const QString& code);

    [[nodiscard]] QDate date() const { return m_date; }
    void setDate(const QDate& date);

    [[nodiscard]] QString label(PainLabel label) const;
    // The score: the numbers at the start of the five summary lines added and rounded to a whole number, into
    // lbIQDTotTot. The rating grid is not scored: its three lines stay 0.
    void CalcolaGrandTotale();
    [[nodiscard]] int score() const;

    // The columns of QuestionariDolore the questionnaire is kept in.
    [[nodiscard]] ColumnValues columns() const;
    // Shows a stored questionnaire (as readPainQuestionnaire gives it); values missing or out of range keep theirs.
    void showStored(const QVariantHash& stored);

signals:
    void labelChanged(PainLabel label, const QString& text);
    void vasChanged(int value);
    void intensityBoxChanged(int box);
    void markChanged(int descriptor, int mark);
    void choiceChanged(SeveritySection section, int index);
    void sheetChanged(PainSheet sheet);
    void dateChanged(const QDate& date);

private:
    void setLabel(PainLabel label, const QString& text);

    int m_vas = 0;
    int m_intensityBox = 0;
    std::array<int, kPainDescriptorCount> m_marks{};
    std::array<int, kSeveritySectionCount> m_choices{-1, -1, -1};
    PainSheet m_sheet = PainSheet::SVA;
    QDate m_date;
    std::array<QString, kPainLabelCount> m_labels;
};

// Keeps the questionnaire with the tracing row with this ID, replacing one kept before, in one transaction.
[[nodiscard]] Status storeQuestionnaire(Database& db, qint64 tracingId, const PainQuestionnaire& questionnaire);
// Shows the questionnaire kept with the tracing; true when there was one.
[[nodiscard]] Result<bool> loadQuestionnaire(Database& db, qint64 tracingId, PainQuestionnaire& questionnaire);
