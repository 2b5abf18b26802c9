// The revised ASRM (rASRM) classification of endometriosis as the staging panel scores it: the point table of the
// American Society for Reproductive Medicine (Fertil Steril 1997;67:817-21) row by row, which cell of each row is
// chosen, the total as the panel's total label shows it, and the stage the total falls in.
//
// At most one cell of a row is chosen; choosing the chosen cell again clears it and takes its value from the total,
// choosing another recomputes the total from every chosen cell. The total is a text (it may hold a stored total that
// no chosen cell explains), and its change is what sets the stage.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>

// One row of the table: its control (the row of cells of the panel), where it sits, and the captions of its cells
// from the left ("4*" counts 4).
struct AsrmRow {
    QString control;
    QString section; // "ENDOMETRIOSIS", "POSTERIOR CULDESAC OBLITERATION", "ADHESION"
    QString organ;   // "PERITONEUM", "OVARY", "TUBE"; empty for the obliteration
    QString side;    // "R", "L" or empty
    QString caption; // "superficial", "deep", "R filmy", ...; empty for the obliteration
    QStringList cells;
};
// The rows in the table's order; the first six are the endometriosis rows (peritoneum and ovaries).
[[nodiscard]] std::span<const AsrmRow> asrmRows();
inline constexpr int kEndometriosisRows = 6;
// The column headings of a section.
[[nodiscard]] QStringList asrmColumnHeadings(const QString& section);

// The number at the start of a text ("4*" gives 4, "20" 20, "20.5" 20, "" and "n.a." 0).
[[nodiscard]] int leadingNumber(QStringView text);

// The stage pictures' keys, positions 1 to 6.
[[nodiscard]] const QStringList& stageKeys();
// The picture (1 to 6) a total falls in: up to 5 the first, up to 15 the second, up to 40 the third, above the fifth.
[[nodiscard]] int stagePicture(int total);

class AsrmMatrix final : public QObject {
    Q_OBJECT
public:
    explicit AsrmMatrix(QObject* parent = nullptr);

    // The chosen column of a row; -1 when none.
    [[nodiscard]] int chosen(int row) const { return m_chosen.value(row, -1); }
    // The sum of the chosen cells.
    [[nodiscard]] int CalcoloTotaleASRM() const;
    // The sum of the chosen cells of the endometriosis rows.
    [[nodiscard]] int endometriosisSubtotal() const;
    [[nodiscard]] bool anyChosen() const;
    [[nodiscard]] const QString& totalText() const { return m_total; }
    [[nodiscard]] int total() const { return leadingNumber(m_total); }

    // A click on a cell.
    void click(int row, int column);
    // Clears every choice; the total is left as it is.
    void azzeraMatrice();
    // Sets the total text; totalChanged when it differs.
    void setTotalText(const QString& text);

    // The chosen cells as stored ("LB44(0) LB77(1)"), and their reading (unknown names and columns are passed over).
    [[nodiscard]] QString chosenCellsText() const;
    void chooseCells(QStringView stored);

signals:
    void cellChanged(int row, int column, bool chosen);
    void totalChanged(const QString& total);

private:
    void setChosen(int row, int column);

    QList<int> m_chosen;
    QString m_total;
};
