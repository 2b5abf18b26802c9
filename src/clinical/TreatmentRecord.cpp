// The treatments of a tracing.
#include "clinical/TreatmentRecord.h"

#include "db/Database.h"
#include "registry/tables/TracingRow.h"
#include "registry/tables/TracingTable.h"

namespace {

// Holds the selections, texts and enabled states of a tracing's treatments in arrays indexed by
// enum value, and converts them from and to the columns of one row. Setters signal only real
// changes, so a control that writes back the value it was just given starts no loop. A click in
// the performed list goes through setSelected to followPerformedItem, which opens the linked boxes
// or closes and empties them; load avoids that path so that stored texts survive. For saving,
// storeSteps groups the columns and storeTreatments joins them into one update. Casts and loops
// rely on the order of the enumerators.
constexpr std::size_t slot(TreatmentList list) {
    return static_cast<std::size_t>(list);
}

constexpr std::size_t slot(TreatmentText text) {
    return static_cast<std::size_t>(text);
}

// The performed treatment a text belongs to (-1 for the surgery type and the notes).
int performedItemOf(TreatmentText text) {
    // Handled apart because this enumerator stands before Periodo0 and the subtraction below would
    // give -1; the type and the first period both belong to item 0.
    if (text == TreatmentText::TipoProgestinico) {
        return 0;
    }
    // Periodo3 has value 4 and Periodo0 value 1, so it belongs to item 3. TipoChirurgia gives 7 -
    // 1 = 6, which is outside the six boxes and becomes -1.
    const int box = static_cast<int>(text) - static_cast<int>(TreatmentText::Periodo0);
    return box >= 0 && box < kPeriodBoxCount ? box : -1;
}

// How a part of a flag text reads: true, false, or neither (nullopt).
std::optional<bool> readFlag(const QString& part) {
    const QString flag = part.trimmed();
    if (flag == u"1" || flag == u"-1" || flag.compare(u"true", Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (flag == u"0" || flag.compare(u"false", Qt::CaseInsensitive) == 0) {
        return false;
    }
    // Neither is kept distinct from false so that applySelectionFlags can leave the item as it
    // was.
    return std::nullopt;
}

QString textOf(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

} // namespace

const QStringList& treatmentListItems(TreatmentList list) {
    // The flags are positional: items may only be added at the end of these lists.
    static const QStringList treatments{QStringLiteral("estroprogestinico"),
                                        QStringLiteral("analoghi del GnRH"),
                                        QStringLiteral("dispositivo intrauterino levonorgestrel"),
                                        QStringLiteral("antidolorifici"),
                                        QStringLiteral("anticoagulanti"),
                                        QStringLiteral("barriere antiaderenza"),
                                        QStringLiteral("progestinico orale"),
                                        QStringLiteral("progestinico vaginale")};
    static const QStringList investigations{QStringLiteral("CA-125"),
                                            QStringLiteral("ECO - Ecografia"),
                                            QStringLiteral("CA-19.9"),
                                            QStringLiteral("RM - Risonanza Magnetica"),
                                            QStringLiteral("RX/TC - Tomografia computerizzata"),
                                            QStringLiteral("Colonscopia"),
                                            QStringLiteral("Consulenza Chirurgica"),
                                            QStringLiteral("Consulenza Urologica"),
                                            QStringLiteral("Consulenza infertilità"),
                                            QStringLiteral("Consulenza anestesiologica")};
    // The performed and the recommended list share the same items, so an item added to the
    // treatments lengthens the flag texts of both columns.
    return list == TreatmentList::Diagnostiche ? investigations : treatments;
}

QString treatmentListColumn(TreatmentList list) {
    switch (list) {
    case TreatmentList::Effettuati:
        return QStringLiteral("ListaTrattamentiEffettuati");
    case TreatmentList::Consigliati:
        return QStringLiteral("ListaTrattamentiConsigliati");
    case TreatmentList::Diagnostiche:
        break;
    }
    return QStringLiteral("ListaDiagnostica");
}

const QStringList& periodCaptions() {
    // Tied to the performed treatments by position alone: some captions differ from the item names
    // in blanks, capitals or wording, so comparing the texts would not match them.
    static const QStringList captions{QStringLiteral("estroprogestinico "), QStringLiteral("analoghi del GnRH  "),
                                      QStringLiteral("DIU - LNG"),          QStringLiteral("antidolorifici"),
                                      QStringLiteral("anticoagulanti"),     QStringLiteral("Barriere antiaderenza")};
    return captions;
}

const QStringList& periodChoices() {
    // The record keeps and stores a period as text, not as an index into this list, and setText
    // accepts a text that is not among the choices.
    static const QStringList choices{QStringLiteral("da 15 gg"),  QStringLiteral("da 30 gg"),
                                     QStringLiteral("da 60 gg"),  QStringLiteral("da 90 gg"),
                                     QStringLiteral("da 180 gg"), QStringLiteral("da 360 gg")};
    return choices;
}

const QStringList& estroprogestinicTypes() {
    static const QStringList types{QStringLiteral("con sospensione"), QStringLiteral("senza sospensione")};
    return types;
}

const QStringList& surgeryTypes() {
    static const QStringList types{QStringLiteral("monodisciplinare"), QStringLiteral("multidisciplinare")};
    return types;
}

QString treatmentTextColumn(TreatmentText text) {
    // In the order of TreatmentText: Periodo3 is slot 4 and gives "PeriodoAntidolorifici". A new
    // enumerator needs its name at the same position; with too few names the array still compiles
    // and ends in null pointers.
    static const char* const columns[kTreatmentTextCount] = {
        "TipoProgestinico",    "PeriodoProgestinico",       "PeriodoAnaloghi",
        "PeriodoDIU",          "PeriodoAntidolorifici",     "PeriodoAnticoagulanti",
        "PeriodoAntiaderenze", "TipoTrattamentoChirurgico", "NotePreChirurgia"};
    return QString::fromLatin1(columns[slot(text)]);
}

QString selectionFlagsText(const QList<bool>& selected) {
    // {true, false, true} becomes "1|0|1". Only these two forms are written, although readFlag
    // also accepts others.
    QStringList flags;
    for (const bool item : selected) {
        flags << (item ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return flags.join(u'|');
}

void applySelectionFlags(const QVariant& field, QList<bool>& selected) {
    // A null differs from an empty text: the empty text splits into one empty part, which reads as
    // neither, so every item would keep its state.
    if (field.isNull()) {
        selected.fill(false);
        return;
    }
    const QStringList parts = field.toString().trimmed().split(u'|');
    // The shorter of the two sets the end. With four items, "1||0" selects item 0, leaves item 1,
    // unselects item 2 and leaves item 3.
    for (qsizetype item = 0; item < selected.size() && item < parts.size(); ++item) {
        if (const std::optional<bool> flag = readFlag(parts[item])) {
            selected[item] = *flag;
        }
    }
}

TreatmentRecord::TreatmentRecord(QObject* parent) : QObject(parent) {
    for (TreatmentList list : {TreatmentList::Effettuati, TreatmentList::Consigliati, TreatmentList::Diagnostiche}) {
        // The lists get their full length here and keep it; the range checks in isSelected and
        // setSelected rest on these sizes.
        m_selected[slot(list)] = QList<bool>(treatmentListItems(list).size(), false);
    }
    // The notes are always open; every other box waits for its treatment or the surgery box.
    m_enabled[slot(TreatmentText::NoteChirurgia)] = true;
}

void TreatmentRecord::load(const TracingRow& row) {
    // The column name must be spelled exactly as storeSteps writes it.
    const bool surgery = row.value(u"TrattamentoChirugico").toBool();
    setSurgery(surgery);
    // Comes after setSurgery, which empties the type when the box is clear. A type stored in a row
    // without surgery is not shown.
    setText(TreatmentText::TipoChirurgia, surgery ? textOf(row.value(u"TipoTrattamentoChirurgico")) : QString());
    for (int text = 0; text < kTreatmentTextCount; ++text) {
        const auto which = static_cast<TreatmentText>(text);
        // Left out because the type was set above with regard to the surgery box; reading it again
        // here would bring back a text that was meant to stay empty.
        if (which != TreatmentText::TipoChirurgia) {
            setText(which, textOf(row.value(treatmentTextColumn(which))));
        }
    }
    for (TreatmentList list : {TreatmentList::Effettuati, TreatmentList::Consigliati, TreatmentList::Diagnostiche}) {
        // A copy, so that each item can be compared with its old state and only the changed ones
        // signalled. It starts from the current selection because unreadable parts keep their
        // item's state.
        QList<bool> selected = m_selected[slot(list)];
        applySelectionFlags(row.value(treatmentListColumn(list)), selected);
        for (int item = 0; item < selected.size(); ++item) {
            if (selected[item] != m_selected[slot(list)][item]) {
                // Written directly instead of through setSelected, which for an unselected
                // performed item would empty the period text loaded just above.
                m_selected[slot(list)][item] = selected[item];
                emit selectionChanged(list, item, selected[item]);
            }
        }
    }
    // A stored tracing opens with the boxes of its selected treatments open, the texts as stored.
    for (int text = 0; text <= static_cast<int>(TreatmentText::Periodo5); ++text) {
        const auto which = static_cast<TreatmentText>(text);
        // Needs the performed list already loaded. Only the enabled state is set, so a period
        // stored for an unselected treatment stays in its disabled box.
        setEnabled(which, isSelected(TreatmentList::Effettuati, performedItemOf(which)));
    }
}

bool TreatmentRecord::isSelected(TreatmentList list, int item) const {
    const QList<bool>& selected = m_selected[slot(list)];
    return item >= 0 && item < selected.size() && selected[item];
}

void TreatmentRecord::setSelected(TreatmentList list, int item, bool selected) {
    QList<bool>& items = m_selected[slot(list)];
    // An index outside the list is ignored without a signal.
    if (item < 0 || item >= items.size()) {
        return;
    }
    if (items[item] != selected) {
        items[item] = selected;
        emit selectionChanged(list, item, selected);
    }
    // Runs even when the selection did not change. If load left a text in the period of unselected
    // item 2, unselecting item 2 again sends no selectionChanged but still empties that text.
    if (list == TreatmentList::Effettuati) {
        followPerformedItem(item, selected);
    }
}

QList<bool> TreatmentRecord::selection(TreatmentList list) const {
    return m_selected[slot(list)];
}

void TreatmentRecord::followPerformedItem(int item, bool selected) {
    // Needed because periodText does not check its range: for item 6 it would give value 7,
    // TipoChirurgia, and unselecting the oral progestin would disable and empty the surgery type.
    if (item >= kPeriodBoxCount) {
        return;
    }
    QList<TreatmentText> boxes{periodText(item)};
    if (item == 0) {
        boxes.prepend(TreatmentText::TipoProgestinico);
    }
    for (TreatmentText box : boxes) {
        // Listeners hear that the box is disabled before its text is emptied. Selecting the
        // treatment again opens the box but does not bring the old text back.
        setEnabled(box, selected);
        if (!selected) {
            setText(box, QString());
        }
    }
}

QString TreatmentRecord::text(TreatmentText text) const {
    return m_texts[slot(text)];
}

void TreatmentRecord::setText(TreatmentText text, const QString& value) {
    // A null and an empty QString compare equal, so emptying an already empty text sends nothing.
    // The value is stored before the signal, so a slot that calls text() reads the new one.
    if (m_texts[slot(text)] != value) {
        m_texts[slot(text)] = value;
        emit textChanged(text, value);
    }
}

bool TreatmentRecord::isEnabled(TreatmentText text) const {
    return m_enabled[slot(text)];
}

void TreatmentRecord::setEnabled(TreatmentText text, bool enabled) {
    if (m_enabled[slot(text)] != enabled) {
        m_enabled[slot(text)] = enabled;
        emit enabledChanged(text, enabled);
    }
}

void TreatmentRecord::setSurgery(bool ticked) {
    if (m_surgery != ticked) {
        m_surgery = ticked;
        emit surgeryChanged(ticked);
    }
    // Outside the check above, so clearing an already clear box still disables the type and
    // empties a text set in the meantime.
    setEnabled(TreatmentText::TipoChirurgia, ticked);
    if (!ticked) {
        setText(TreatmentText::TipoChirurgia, QString());
    }
}

QList<ColumnValues> TreatmentRecord::storeSteps() const {
    auto flags = [this](TreatmentList list) {
        return ColumnValues{{treatmentListColumn(list), selectionFlagsText(selection(list))}};
    };
    ColumnValues periods;
    // Covers the type and the six periods, seven columns. Whether a box is enabled is not
    // considered: its text is written as it stands.
    for (int text = 0; text <= static_cast<int>(TreatmentText::Periodo5); ++text) {
        const auto which = static_cast<TreatmentText>(text);
        // The loop variable hides the member function text, hence the explicit this.
        periods.append({treatmentTextColumn(which), this->text(which)});
    }
    // With the box clear an empty type is written whatever the record holds, which matches how
    // load treats such a row. The notes are written in either case.
    const ColumnValues surgeryColumns{
        {QStringLiteral("TrattamentoChirugico"), m_surgery},
        {treatmentTextColumn(TreatmentText::TipoChirurgia), m_surgery ? text(TreatmentText::TipoChirurgia) : QString()},
        {treatmentTextColumn(TreatmentText::NoteChirurgia), text(TreatmentText::NoteChirurgia)}};
    return {flags(TreatmentList::Effettuati), periods, flags(TreatmentList::Consigliati),
            flags(TreatmentList::Diagnostiche), surgeryColumns};
}

Status storeTreatments(Database& db, qint64 tracingId, const TreatmentRecord& record) {
    // The panel's steps land as one write of the row (one command, one entry of the audit trail): all or nothing.
    ColumnValues columns;
    // The five steps hold 1 + 7 + 1 + 1 + 3 = 13 columns and no column occurs twice, so joining
    // them cannot make one step overwrite another.
    for (const ColumnValues& step : record.storeSteps()) {
        columns.append(step);
    }
    return updateTracingColumns(db, tracingId, columns);
}

QString treatmentsStoredNotice() {
    // States success without checking it, so it belongs after a storeTreatments that returned no
    // failure.
    return QStringLiteral("Grazie, archiviazione trattamenti effettuata");
}
