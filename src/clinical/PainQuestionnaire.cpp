// The pain classification questionnaire.
#include "clinical/PainQuestionnaire.h"

#include "core/Clock.h"
#include "registry/tables/PainQuestionnaireTable.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Turns an enumerator into an array index without a range check. The tables indexed with it must
// follow the order of their enumeration.
constexpr std::size_t slot(auto value) {
    return static_cast<std::size_t>(value);
}

// The summary line a value label is copied into.
constexpr std::pair<PainLabel, PainLabel> kSummaryOf[] = {
    {PainLabel::lbSVAitaValore, PainLabel::lbSVAitaValoreTot},
    {PainLabel::lbVIDita, PainLabel::lbVIDitatot},
    {PainLabel::lbIQDS, PainLabel::lbIQDStot},
    {PainLabel::lbIQDL, PainLabel::lbIQDLtot},
    {PainLabel::lbIQDTotitaValore, PainLabel::lbIQDitaValoretot},
};

// Indexed by section: the label that shows the description of the section's chosen item.
constexpr PainLabel kDescriptionOf[] = {PainLabel::lbA, PainLabel::lbB, PainLabel::lbC};

// Indexed by section. columns() writes under these names and showStored() looks for them, so both
// must keep using this one table.
constexpr const char* kSectionColumns[] = {"Dismenorrea", "DispareuniaProfonda", "DoloreNonMestruale"};

// True only for the right-hand labels of kSummaryOf. The grand total is not among them, which is
// what stops setLabel from recomputing it endlessly.
bool isSummary(PainLabel label) {
    return std::any_of(std::begin(kSummaryOf), std::end(kSummaryOf),
                       [label](const auto& pair) { return pair.second == label; });
}

// Null is tested apart because a null value of a numeric type can convert to 0 with ok set, and a
// missing answer would then be read as an answer of 0.
std::optional<int> wholeNumber(const QVariant& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    return !value.isNull() && ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

// selectSheet finds a sheet by comparing with these codes, so they must stay distinct.
QString painSheetCode(PainSheet sheet) {
    static const char* const codes[] = {"SVA", "IQD", "VID", "BIB"};
    return QString::fromLatin1(codes[slot(sheet)]);
}

QString painSheetDescription(PainSheet sheet) {
    static const QString descriptions[] = {QStringLiteral("Pain Intensity (PPI)–Visual Analog Scale (VAS)"),
                                           QStringLiteral("Pain Rating Index (PRI)"),
                                           QStringLiteral("Overall intensity of total pain experience (IPE)"),
                                           QStringLiteral("BIBEROGLU AND BEHRMAN SYMPTOM SEVERITY SCALE")};
    return descriptions[slot(sheet)];
}

QString painSheetFrame(PainSheet sheet) {
    static const char* const frames[] = {"PICsvaita", "picIQDITA", "picVIDita", "PicBIB"};
    return QString::fromLatin1(frames[slot(sheet)]);
}

// The first five names are the value labels, the next five their summary lines in the same order,
// then the grand total and the three descriptions. reset() relies on the value labels coming
// first.
QString painLabelName(PainLabel label) {
    static const char* const names[kPainLabelCount] = {
        "lbSVAitaValore",    "lbVIDita",    "lbIQDS",    "lbIQDL",    "lbIQDTotitaValore",
        "lbSVAitaValoreTot", "lbVIDitatot", "lbIQDStot", "lbIQDLtot", "lbIQDitaValoretot",
        "lbIQDTotTot",       "lbA",         "lbB",       "lbC"};
    return QString::fromLatin1(names[slot(label)]);
}

// A descriptor's position here is its index in setMark() and its field in the stored GrigliaPRI
// text.
const QStringList& painDescriptors() {
    // The marks are stored by position: add descriptors only at the end.
    static const QStringList descriptors{QStringLiteral("Throbbing"),   QStringLiteral("Shooting"),
                                         QStringLiteral("Stabbing"),    QStringLiteral("Sharp"),
                                         QStringLiteral("Cramping"),    QStringLiteral("Gnawing"),
                                         QStringLiteral("Hot-Burning"), QStringLiteral("Aching"),
                                         QStringLiteral("Splitting"),   QStringLiteral("Tiring-Exhausting"),
                                         QStringLiteral("Fearful"),     QStringLiteral("Punishing-Cruel")};
    return descriptors;
}

// The position is the mark itself, 0 for "none" to 3 for "severe", and the length of the list is
// the bound setMark() checks against.
const QStringList& painMarkCaptions() {
    static const QStringList captions{QStringLiteral("none"), QStringLiteral("mild"), QStringLiteral("high"),
                                      QStringLiteral("severe")};
    return captions;
}

// The position equals the digit the text begins with, which is also the box number
// clickIntensity() takes.
const QStringList& intensityLevels() {
    static const QStringList levels{QStringLiteral("0 No pain"),       QStringLiteral("1 Mild"),
                                    QStringLiteral("2 Discomforting"), QStringLiteral("3 Distressing"),
                                    QStringLiteral("4 Horrible"),      QStringLiteral("5 Excruciating")};
    return levels;
}

QString severitySectionCaption(SeveritySection section) {
    static const QString captions[] = {QStringLiteral("Dysmenorrhea"), QStringLiteral("Deep Dyspareunia"),
                                       QStringLiteral("Nonmenstrual pain")};
    return captions[slot(section)];
}

// The item's text, not its index, goes into the database. Rewording an item would leave rows
// stored earlier without a match in showStored().
const QStringList& severityItems(SeveritySection section) {
    static const QStringList four{QStringLiteral("Severe"), QStringLiteral("Moderate"), QStringLiteral("Mild"),
                                  QStringLiteral("None")};
    // Built by appending, so indexes 0 to 3 mean the same in every section and only index 4 is
    // special.
    static const QStringList five = four + QStringList{QStringLiteral("N/A")};
    return section == SeveritySection::DeepDyspareunia ? five : four;
}

// Runs parallel to severityItems(): setChoice() checks an index against the items and then uses it
// here, so each section needs a description for each of its items (4, 5 and 4).
const QStringList& severityDescriptions(SeveritySection section) {
    static const QStringList descriptions[kSeveritySectionCount] = {
        {QStringLiteral("Unable to work or carry out normal daily activities for 1 or more full days, significantly "
                        "decreased work efficiency, and/or requires use of a strong narcotic/opiate"),
         QStringLiteral("Unable to work or carry out normal daily activities for part of 1 or more days, moderately "
                        "decreased work efficiency, and/or requires use of highdose NSAIDs or weak narcotic/opiate"),
         QStringLiteral("Some loss of ability to work or carry out normal activities and/or pain can be treated with "
                        "low dose NSAIDs or Tylenol"),
         QStringLiteral("No symptoms")},
        {QStringLiteral("Avoids or wishes to avoid intercourse because of pain"),
         QStringLiteral("Interference of usual frequency of sexual intercourse due to pain"),
         QStringLiteral("Tolerated discomfort during intercourse"), QStringLiteral("No symptoms"),
         QStringLiteral("No sexually active")},
        {QStringLiteral("Pain persistent during cycle other than during menstruation and/or requires use of strong "
                        "narctic/opiate"),
         QStringLiteral("Noticeable discomfort for most of cycle and/or requires use of high dose NSAIDs or weak "
                        "narcotic/opiate"),
         QStringLiteral("Occasional pelvic discomfort and/or pain can be treated with low dose NSAIDs "),
         QStringLiteral("No symptoms")},
    };
    return descriptions[slot(section)];
}

double leadingNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+')) {
        ++end;
    }
    bool point = false;
    while (end < trimmed.size() && (trimmed[end].isDigit() || (trimmed[end] == u'.' && !point))) {
        point = point || trimmed[end] == u'.';
        ++end;
    }
    bool ok = false;
    // An empty text, a lone sign or a lone point does not convert; the result is then 0, so such a
    // label adds nothing to a sum.
    const double number = trimmed.left(end).toDouble(&ok);
    return ok ? number : 0.0;
}

PainQuestionnaire::PainQuestionnaire(QObject* parent) : QObject(parent) {
    reset();
}

// Goes through the setters, so listeners hear of each value that really changes and the labels
// follow by themselves.
void PainQuestionnaire::reset() {
    // Covers the five value labels only; setLabel copies each "0" to its summary line.
    for (int label = 0; label <= static_cast<int>(PainLabel::lbIQDTotitaValore); ++label) {
        setLabel(static_cast<PainLabel>(label), QStringLiteral("0"));
    }
    setVas(0);
    clickIntensity(0);
    for (int descriptor = 0; descriptor < kPainDescriptorCount; ++descriptor) {
        setMark(descriptor, 0);
    }
    for (int section = 0; section < kSeveritySectionCount; ++section) {
        // Section 0 starts on its first item, the other sections with nothing chosen (-1).
        setChoice(static_cast<SeveritySection>(section), section == 0 ? 0 : -1);
    }
    setSheet(PainSheet::SVA);
    setDate(now().date());
    // Called outright because setLabel returns early on an equal text: if no summary line changed
    // above, nothing else would have recomputed the total.
    CalcolaGrandTotale();
}

// Out-of-range values are pulled to the nearest end: 12 becomes 10, -1 becomes 0. A value of 7
// goes on to the value label, its summary line and the grand total.
void PainQuestionnaire::setVas(int value) {
    const int bounded = std::clamp(value, 0, 10);
    if (m_vas != bounded) {
        m_vas = bounded;
        emit vasChanged(bounded);
    }
    // Outside the condition, so the label is brought back in line even when the value itself is
    // unchanged.
    setLabel(PainLabel::lbSVAitaValore, QString::number(bounded));
}

// Unlike setVas(), a number outside the range is ignored and not clamped, so the earlier choice
// stands.
void PainQuestionnaire::clickIntensity(int box) {
    if (box < 0 || box >= kIntensityBoxCount) {
        return;
    }
    if (m_intensityBox != box) {
        m_intensityBox = box;
        emit intensityBoxChanged(box);
    }
    setLabel(PainLabel::lbVIDita, QString::number(box));
}

// An index outside the table reads as 0, the same as "none".
int PainQuestionnaire::mark(int descriptor) const {
    return descriptor >= 0 && descriptor < kPainDescriptorCount ? m_marks[static_cast<std::size_t>(descriptor)] : 0;
}

// An invalid descriptor or mark changes nothing, which lets showStored() pass on stored numbers
// without checking them first.
void PainQuestionnaire::setMark(int descriptor, int mark) {
    if (descriptor < 0 || descriptor >= kPainDescriptorCount || mark < 0 || mark >= painMarkCaptions().size()) {
        return;
    }
    int& current = m_marks[static_cast<std::size_t>(descriptor)];
    if (current != mark) {
        current = mark;
        emit markChanged(descriptor, mark);
    }
}

int PainQuestionnaire::choice(SeveritySection section) const {
    return m_choices[slot(section)];
}

// -1 is valid and means no choice. The upper bound depends on the section: index 4 ("N/A") is
// accepted for deep dyspareunia and ignored elsewhere.
void PainQuestionnaire::setChoice(SeveritySection section, int index) {
    if (index < -1 || index >= severityItems(section).size()) {
        return;
    }
    if (m_choices[slot(section)] != index) {
        m_choices[slot(section)] = index;
        emit choiceChanged(section, index);
    }
    if (index >= 0) {
        setLabel(kDescriptionOf[slot(section)], severityDescriptions(section)[index]);
    }
}

// Like the other setters, emits only on a real change, so a listener that writes the same value
// back does not start a loop.
void PainQuestionnaire::setSheet(PainSheet sheet) {
    if (m_sheet != sheet) {
        m_sheet = sheet;
        emit sheetChanged(sheet);
    }
}

// The comparison is exact, case included. An unknown code leaves the current sheet in place.
bool PainQuestionnaire::selectSheet(const QString& code) {
    for (int sheet = 0; sheet < kPainSheetCount; ++sheet) {
        if (painSheetCode(static_cast<PainSheet>(sheet)) == code) {
            setSheet(static_cast<PainSheet>(sheet));
            return true;
        }
    }
    return false;
}

void PainQuestionnaire::setDate(const QDate& date) {
    if (m_date != date) {
        m_date = date;
        emit dateChanged(date);
    }
}

QString PainQuestionnaire::label(PainLabel label) const {
    return m_labels[slot(label)];
}

// Carries a change onwards by calling itself: "3" in lbVIDita is copied to lbVIDitatot, which is a
// summary line and so recomputes the grand total, which sets lbIQDTotTot. There it ends, since
// that label is neither a value nor a summary.
void PainQuestionnaire::setLabel(PainLabel label, const QString& text) {
    // An equal text ends the chain here: no signal, no copy to the summary line and no new total.
    if (m_labels[slot(label)] == text) {
        return;
    }
    // Stored before the signal, so a listener that asks label() gets the new text.
    m_labels[slot(label)] = text;
    emit labelChanged(label, text);
    for (const auto& [value, summary] : kSummaryOf) {
        if (value == label) {
            setLabel(summary, text);
        }
    }
    if (isSummary(label)) {
        CalcolaGrandTotale();
    }
}

// Adds the five summary lines, not the value labels, so a text set directly on a summary line
// counts.
void PainQuestionnaire::CalcolaGrandTotale() {
    double sum = 0;
    for (const auto& pair : kSummaryOf) {
        sum += leadingNumber(m_labels[slot(pair.second)]);
    }
    // Rounded once, after adding, with halves going away from zero: lines of 2.5, 1, 0, 0 and 0
    // sum to 3.5 and show "4".
    setLabel(PainLabel::lbIQDTotTot, QString::number(std::lround(sum)));
}

// Reads the number back from the total label instead of adding again, so the stored score is the
// one displayed.
int PainQuestionnaire::score() const {
    return static_cast<int>(leadingNumber(label(PainLabel::lbIQDTotTot)));
}

// An invalid date and a section without a choice become null, which showStored() takes as "not
// given".
ColumnValues PainQuestionnaire::columns() const {
    QStringList marks;
    // One field per descriptor in list order, joined as "0|3|1|...".
    for (const int mark : m_marks) {
        marks << QString::number(mark);
    }
    ColumnValues columns{{QStringLiteral("DataQuestionario"), m_date.isValid() ? QVariant(m_date) : QVariant()},
                         {QStringLiteral("VAS"), m_vas},
                         {QStringLiteral("IPE"), m_intensityBox},
                         {QStringLiteral("GrigliaPRI"), marks.join(u'|')}};
    for (int section = 0; section < kSeveritySectionCount; ++section) {
        const int index = m_choices[static_cast<std::size_t>(section)];
        const QStringList& items = severityItems(static_cast<SeveritySection>(section));
        columns.append(
            {QString::fromLatin1(kSectionColumns[section]), index >= 0 ? QVariant(items[index]) : QVariant()});
    }
    columns.append({QStringLiteral("Punteggio"), score()});
    return columns;
}

// Does not reset first: a column that is missing, null or unusable leaves the present value. What
// is found goes through the setters, so ranges are checked and labels and signals follow.
void PainQuestionnaire::showStored(const QVariantHash& stored) {
    // QVariantHash compares keys by exact case, so the names are searched one by one to accept any
    // spelling of the column's case.
    auto value = [&stored](const char* column) {
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (it.key().compare(QLatin1String(column), Qt::CaseInsensitive) == 0) {
                return it.value();
            }
        }
        return QVariant();
    };
    if (const std::optional<int> vas = wholeNumber(value("VAS"))) {
        setVas(*vas);
    }
    if (const std::optional<int> ipe = wholeNumber(value("IPE"))) {
        clickIntensity(*ipe);
    }
    // A missing column gives a single empty field, which is no number and sets nothing.
    const QStringList marks = value("GrigliaPRI").toString().split(u'|');
    // A shorter list leaves the remaining marks alone and surplus fields are ignored. In "1|x|3"
    // the first and third marks are set and the second is kept.
    for (int descriptor = 0; descriptor < kPainDescriptorCount && descriptor < marks.size(); ++descriptor) {
        if (const std::optional<int> mark = wholeNumber(marks[descriptor].trimmed())) {
            setMark(descriptor, *mark);
        }
    }
    for (int section = 0; section < kSeveritySectionCount; ++section) {
        const auto which = static_cast<SeveritySection>(section);
        const QString chosen = value(kSectionColumns[section]).toString().trimmed();
        if (!chosen.isEmpty()) {
            // Turns the stored text back into an index, whatever its case. A text matching no item
            // leaves the section's choice as it was.
            for (qsizetype item = 0; item < severityItems(which).size(); ++item) {
                if (severityItems(which)[item].compare(chosen, Qt::CaseInsensitive) == 0) {
                    setChoice(which, static_cast<int>(item));
                }
            }
        }
    }
    if (const QVariant date = value("DataQuestionario"); !date.isNull()) {
        // The first ten characters are the date part of an ISO text, so a value stored with a time
        // is read as well.
        const QDate stored = QDate::fromString(date.toString().left(10), Qt::ISODate);
        if (stored.isValid()) {
            setDate(stored);
        }
    }
}

Status storeQuestionnaire(Database& db, qint64 tracingId, const PainQuestionnaire& questionnaire) {
    return storePainQuestionnaire(db, tracingId, questionnaire.columns());
}

// There are three outcomes: a failure when the read fails, false when the tracing has no
// questionnaire, true when one was shown. With the first two the object is untouched, so it still
// holds what it showed before unless reset() was called.
Result<bool> loadQuestionnaire(Database& db, qint64 tracingId, PainQuestionnaire& questionnaire) {
    const Result<std::optional<QVariantHash>> stored = readPainQuestionnaire(db, tracingId);
    if (!stored) {
        return stored.status();
    }
    if (!stored->has_value()) {
        return false;
    }
    questionnaire.showStored(**stored);
    return true;
}
