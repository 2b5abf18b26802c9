// The treatments of a tracing (frmTrattamenti): which treatments the patient has had and for how long, which
// treatments and diagnostic investigations are recommended, and whether surgery is planned - the thirteen treatment
// columns of the tracing's Tracciati row, as a model the panel's controls show and change.
//
// The three lists are stored as selection flags, one "1" or "0" per item in list order, separated by "|"
// ("1|0|0|1|0|0|0|0"). The flags are positional: the n-th flag belongs to the n-th item of the list, so the item
// lists below may only grow at their end; an item inserted or moved would make every stored row read against the
// wrong items.
#pragma once

#include "base/Result.h"
#include "registry/tables/TableRowWriter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

class Database;
class TracingRow;

enum class TreatmentList { Effettuati, Consigliati, Diagnostiche };
inline constexpr int kTreatmentListCount = 3;

// The items of a list. Add items only at the end (the flags are positional).
[[nodiscard]] const QStringList& treatmentListItems(TreatmentList list);
// The Tracciati column that stores a list's flags.
[[nodiscard]] QString treatmentListColumn(TreatmentList list);

// The six period boxes ComboPeriodo(0..5) belong to the performed treatments 0..5; items 6 and 7 have none.
inline constexpr int kPeriodBoxCount = 6;
// The captions of the period boxes, under the heading "periodi trattamento".
[[nodiscard]] const QStringList& periodCaptions();
// The choices of every period box, of cmbTipoEstroProgestinico and of cmbChirurgia.
[[nodiscard]] const QStringList& periodChoices();
[[nodiscard]] const QStringList& estroprogestinicTypes();
[[nodiscard]] const QStringList& surgeryTypes();

// The texts of the record: the estroprogestinic type, the six periods, the surgery type, the pre-admission notes.
enum class TreatmentText {
    TipoProgestinico,
    Periodo0,
    Periodo1,
    Periodo2,
    Periodo3,
    Periodo4,
    Periodo5,
    TipoChirurgia,
    NoteChirurgia,
};
inline constexpr int kTreatmentTextCount = 9;
[[nodiscard]] constexpr TreatmentText periodText(int box) {
    return static_cast<TreatmentText>(static_cast<int>(TreatmentText::Periodo0) + box);
}
// The Tracciati column of a text.
[[nodiscard]] QString treatmentTextColumn(TreatmentText text);

// The flag text of a list's selection: "1" or "0" per item, separated by "|" (nothing selected in the performed
// list gives "0|0|0|0|0|0|0|0").
[[nodiscard]] QString selectionFlagsText(const QList<bool>& selected);
// Reads a stored flag text over a list's selection: a null field unselects every item; otherwise the trimmed text is
// split at "|" and item i is selected by a part that reads as true ("1", "-1", "true") and unselected by one that
// reads as false ("0", "false"); an item whose part reads as neither, or that has no part, keeps its state; parts
// beyond the last item are ignored.
void applySelectionFlags(const QVariant& field, QList<bool>& selected);

class TreatmentRecord final : public QObject {
    Q_OBJECT
public:
    explicit TreatmentRecord(QObject* parent = nullptr);

    // Fills the record from a tracing row: every list, text and the surgery box; a null column leaves its text
    // empty. A period box (and the type box with the estroprogestinic) is enabled exactly when its treatment is
    // selected, the surgery type when the surgery box is ticked.
    void load(const TracingRow& row);

    [[nodiscard]] bool isSelected(TreatmentList list, int item) const;
    // A click on an item. In the performed list, selecting item i (0 to 5) enables its period box (item 0 also the
    // type box); unselecting it disables them and empties their texts.
    void setSelected(TreatmentList list, int item, bool selected);
    [[nodiscard]] QList<bool> selection(TreatmentList list) const;

    [[nodiscard]] QString text(TreatmentText text) const;
    void setText(TreatmentText text, const QString& value);
    [[nodiscard]] bool isEnabled(TreatmentText text) const;

    [[nodiscard]] bool surgery() const { return m_surgery; }
    // Ticking the surgery box enables the surgery type; clearing it disables it and empties its text.
    void setSurgery(bool ticked);

    // The columns "AGGIORNA" writes, step by step in the order the panel stores them: the performed list; the
    // type and the six periods; the recommended list; the investigations; the surgery box (false and an empty type
    // when it is clear) with its type and the notes.
    [[nodiscard]] QList<ColumnValues> storeSteps() const;

signals:
    void selectionChanged(TreatmentList list, int item, bool selected);
    void textChanged(TreatmentText text, const QString& value);
    void enabledChanged(TreatmentText text, bool enabled);
    void surgeryChanged(bool ticked);

private:
    void setEnabled(TreatmentText text, bool enabled);
    // Enables (or disables and empties) the boxes that belong to item i of the performed list.
    void followPerformedItem(int item, bool selected);

    std::array<QList<bool>, kTreatmentListCount> m_selected;
    std::array<QString, kTreatmentTextCount> m_texts;
    std::array<bool, kTreatmentTextCount> m_enabled{};
    bool m_surgery = false;
};

// Stores the record into the tracing row with this ID: every step's columns in one write (joining the caller's
// transaction when it holds one on the connection), so that after a failure the row is as it was.
[[nodiscard]] Status storeTreatments(Database& db, qint64 tracingId, const TreatmentRecord& record);
// The notice after "AGGIORNA" (kTreatmentsStoredNoticeMs, modal).
[[nodiscard]] QString treatmentsStoredNotice();
inline constexpr int kTreatmentsStoredNoticeMs = 1111;
