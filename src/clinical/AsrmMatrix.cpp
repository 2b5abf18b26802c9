// The rASRM point table and its scoring.
#include "clinical/AsrmMatrix.h"

#include <QRegularExpression>

namespace {

// These section names are both table content and the keys that asrmColumnHeadings compares with,
// so a caller must pass exactly these texts.
const QString kEndometriosis = QStringLiteral("ENDOMETRIOSIS");
const QString kObliteration = QStringLiteral("POSTERIOR CULDESAC OBLITERATION");
const QString kAdhesion = QStringLiteral("ADHESION");

QStringList cells(std::initializer_list<const char*> captions) {
    QStringList list;
    for (const char* caption : captions) {
        list << QString::fromLatin1(caption);
    }
    return list;
}

// The row order is part of the contract: m_chosen is indexed by it, and endometriosisSubtotal
// takes the first kEndometriosisRows rows. The control names serve as keys in the text of
// chosenCellsText and are compared with their case, so renaming "lb11" to "LB11" would make
// chooseCells pass over texts written before.
const QList<AsrmRow>& rows() {
    static const QList<AsrmRow> table = {
        {QStringLiteral("lb11"),
         kEndometriosis,
         QStringLiteral("PERITONEUM"),
         {},
         QStringLiteral("superficial"),
         cells({"1", "2", "4"})},
        {QStringLiteral("LB22"),
         kEndometriosis,
         QStringLiteral("PERITONEUM"),
         {},
         QStringLiteral("deep"),
         cells({"2", "4", "6"})},
        {QStringLiteral("LB33"), kEndometriosis, QStringLiteral("OVARY"), QStringLiteral("R"),
         QStringLiteral("R superficial"), cells({"1", "2", "4"})},
        {QStringLiteral("LB44"), kEndometriosis, QStringLiteral("OVARY"), QStringLiteral("R"), QStringLiteral("deep"),
         cells({"4", "16", "20"})},
        {QStringLiteral("LB55"), kEndometriosis, QStringLiteral("OVARY"), QStringLiteral("L"),
         QStringLiteral("L superficial"), cells({"1", "2", "4"})},
        {QStringLiteral("LB66"), kEndometriosis, QStringLiteral("OVARY"), QStringLiteral("L"), QStringLiteral("deep"),
         cells({"4", "16", "20"})},
        {QStringLiteral("LB77"), kObliteration, {}, {}, {}, cells({"4", "40"})},
        {QStringLiteral("LB88"), kAdhesion, QStringLiteral("OVARY"), QStringLiteral("R"), QStringLiteral("R filmy"),
         cells({"1", "2", "4"})},
        {QStringLiteral("LB99"), kAdhesion, QStringLiteral("OVARY"), QStringLiteral("R"), QStringLiteral("dense"),
         cells({"4", "8", "16"})},
        {QStringLiteral("LB111"), kAdhesion, QStringLiteral("OVARY"), QStringLiteral("L"), QStringLiteral("L filmy"),
         cells({"1", "2", "4"})},
        {QStringLiteral("LB222"), kAdhesion, QStringLiteral("OVARY"), QStringLiteral("L"), QStringLiteral("dense"),
         cells({"4", "8", "16"})},
        {QStringLiteral("LB333"), kAdhesion, QStringLiteral("TUBE"), QStringLiteral("R"), QStringLiteral("R filmy"),
         cells({"1", "2", "4"})},
        {QStringLiteral("lb666"), kAdhesion, QStringLiteral("TUBE"), QStringLiteral("R"), QStringLiteral("dense"),
         cells({"4*", "8*", "16"})},
        {QStringLiteral("LB444"), kAdhesion, QStringLiteral("TUBE"), QStringLiteral("L"), QStringLiteral("L filmy"),
         cells({"1", "2", "4"})},
        {QStringLiteral("LB555"), kAdhesion, QStringLiteral("TUBE"), QStringLiteral("L"), QStringLiteral("dense"),
         cells({"4*", "8*", "16"})},
    };
    return table;
}

} // namespace

// The span refers to the static table, so it stays valid as long as the program runs.
std::span<const AsrmRow> asrmRows() {
    return {rows().constData(), static_cast<std::size_t>(rows().size())};
}

// The number of headings matches the cells of the section's rows: two for the obliteration, three
// for the others. Any text other than the first two sections gets the sizes in centimetres.
QStringList asrmColumnHeadings(const QString& section) {
    if (section == kObliteration) {
        return {QStringLiteral("partial"), QStringLiteral("complete")};
    }
    if (section == kAdhesion) {
        return {QStringLiteral("< 1/3 enclosure"), QStringLiteral("1/3 -- 2/3"), QStringLiteral(">2/3 enclosure")};
    }
    return {QStringLiteral("< 1 cm"), QStringLiteral("1 - 3 cm"), QStringLiteral("> 3 cm")};
}

// Reads the digits at the start and ignores the rest: "4*" gives 4, while an empty text or "-5"
// gives 0. It stops at nine digits, so the largest result, 999999999, still fits an int.
int leadingNumber(QStringView text) {
    const QStringView trimmed = text.trimmed();
    qsizetype digits = 0;
    while (digits < trimmed.size() && digits < 9 && trimmed[digits].isDigit()) {
        ++digits;
    }
    return digits == 0 ? 0 : trimmed.first(digits).toInt();
}

const QStringList& stageKeys() {
    static const QStringList keys = {QStringLiteral("stage 1"), QStringLiteral("stage 2"),  QStringLiteral("stage 3"),
                                     QStringLiteral("stage 4"), QStringLiteral("stage 4a"), QStringLiteral("stage 5")};
    return keys;
}

// The upper limits belong to the lower stage: 5 gives 1, 6 and 15 give 2, 16 and 40 give 3, and 41
// gives 5. The result is never 4, and zero or less counts as 1.
int stagePicture(int total) {
    if (total <= 5) {
        return 1;
    }
    if (total <= 15) {
        return 2;
    }
    if (total <= 40) {
        return 3;
    }
    return 5;
}

// One entry per table row holds the chosen column, counted from 0, or -1 for none. A row can
// therefore have only one chosen cell.
AsrmMatrix::AsrmMatrix(QObject* parent) : QObject(parent), m_chosen(static_cast<int>(rows().size()), -1) {}

// Adds up the chosen cells of all rows: column 1 of lb11 ("2") and column 0 of lb666 ("4*") make
// 6. It leaves the total text alone.
int AsrmMatrix::CalcoloTotaleASRM() const {
    int sum = 0;
    for (int row = 0; row < m_chosen.size(); ++row) {
        if (m_chosen[row] >= 0) {
            sum += leadingNumber(rows()[row].cells[m_chosen[row]]);
        }
    }
    return sum;
}

// Works like CalcoloTotaleASRM but stops after the leading endometriosis rows, so a new row of
// that section must go among them and be counted in kEndometriosisRows.
int AsrmMatrix::endometriosisSubtotal() const {
    int sum = 0;
    for (int row = 0; row < kEndometriosisRows; ++row) {
        if (m_chosen[row] >= 0) {
            sum += leadingNumber(rows()[row].cells[m_chosen[row]]);
        }
    }
    return sum;
}

bool AsrmMatrix::anyChosen() const {
    return std::any_of(m_chosen.cbegin(), m_chosen.cend(), [](int column) { return column >= 0; });
}

// The new choice is stored before the signals, so receivers already see it. Going from column 0 to
// 2 tells first that 0 is off, then that 2 is on. The row isn't checked here and the total isn't
// touched; both are up to the callers.
void AsrmMatrix::setChosen(int row, int column) {
    const int previous = m_chosen[row];
    if (previous == column) {
        return;
    }
    m_chosen[row] = column;
    if (previous >= 0) {
        emit cellChanged(row, previous, false);
    }
    if (column >= 0) {
        emit cellChanged(row, column, true);
    }
}

// A click on another cell of the row moves the choice there and sums the whole matrix again,
// replacing any total set by other means. A click on the chosen cell frees the row. Positions
// outside the table are ignored.
void AsrmMatrix::click(int row, int column) {
    if (row < 0 || row >= m_chosen.size() || column < 0 || column >= rows()[row].cells.size()) {
        return;
    }
    if (m_chosen[row] == column) {
        // The chosen cell leaves the total it was part of, whatever that total holds.
        setChosen(row, -1);
        // Only the cell's points are subtracted, with no new sum: from a total of 20, freeing a
        // "16" leaves 4. The column comes from the argument because m_chosen already holds -1.
        setTotalText(QString::number(total() - leadingNumber(rows()[row].cells[column])));
        return;
    }
    setChosen(row, column);
    setTotalText(QString::number(CalcoloTotaleASRM()));
}

// Frees every row, with a signal for each that had a choice, but leaves the total text as it is.
void AsrmMatrix::azzeraMatrice() {
    for (int row = 0; row < m_chosen.size(); ++row) {
        setChosen(row, -1);
    }
}

// An unchanged text sends no signal, so a receiver that writes the same text back doesn't start a
// loop.
void AsrmMatrix::setTotalText(const QString& text) {
    if (text == m_total) {
        return;
    }
    m_total = text;
    emit totalChanged(m_total);
}

// Writes the choices in table order as control name and column from 0, for example "lb11(1)
// LB77(0)"; with nothing chosen the text is empty.
QString AsrmMatrix::chosenCellsText() const {
    QStringList chosen;
    for (int row = 0; row < m_chosen.size(); ++row) {
        if (m_chosen[row] >= 0) {
            chosen << QStringLiteral("%1(%2)").arg(rows()[row].control).arg(m_chosen[row]);
        }
    }
    return chosen.join(QLatin1Char(' '));
}

// Reads the form that chosenCellsText writes. Choices already made in rows the text doesn't name
// remain, and the total isn't recalculated, so the caller has to see to both. If a row is named
// twice, the last entry wins.
void AsrmMatrix::chooseCells(QStringView stored) {
    static const QRegularExpression cell(QStringLiteral("^(\\w+)\\((\\d)\\)$"));
    for (const QStringView item : stored.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // An item of another form is skipped and the rest still read. The pattern takes a single
        // digit as the column.
        const QRegularExpressionMatch match = cell.match(item.toString());
        if (!match.hasMatch()) {
            continue;
        }
        const QString control = match.captured(1);
        const int column = match.captured(2).toInt();
        for (int row = 0; row < m_chosen.size(); ++row) {
            // Unknown names match no row, and a column the row doesn't have is passed over:
            // "LB77(2)" changes nothing, since LB77 has only columns 0 and 1.
            if (rows()[row].control == control && column < rows()[row].cells.size()) {
                setChosen(row, column);
            }
        }
    }
}
