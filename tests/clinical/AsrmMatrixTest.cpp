// The rASRM point table and its scoring, with the stage limits of the revised classification (American Society for
// Reproductive Medicine, Fertil Steril 1997;67:817-21: I 1-5, II 6-15, III 16-40, IV above 40).
#include "clinical/AsrmMatrix.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The row of the control.
int rowOf(const QString& control) {
    const auto rows = asrmRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].control == control) {
            return static_cast<int>(i);
        }
    }
    ADD_FAILURE() << "no row " << control.toStdString();
    return -1;
}

} // namespace

TEST(AsrmMatrix, TheTableHoldsThePublishedValues) {
    const auto rows = asrmRows();
    ASSERT_EQ(rows.size(), 15U);
    EXPECT_EQ(rows[rowOf(QStringLiteral("LB44"))].cells, (QStringList{"4", "16", "20"}));
    EXPECT_EQ(rows[rowOf(QStringLiteral("LB77"))].cells, (QStringList{"4", "40"}));
    EXPECT_EQ(rows[rowOf(QStringLiteral("lb666"))].cells, (QStringList{"4*", "8*", "16"}));
    EXPECT_EQ(rows[rowOf(QStringLiteral("LB99"))].cells, (QStringList{"4", "8", "16"}));
    int all = 0;
    for (const AsrmRow& row : rows) {
        all += leadingNumber(row.cells.last());
    }
    EXPECT_EQ(all, 4 + 6 + 4 + 20 + 4 + 20 + 40 + 4 + 16 + 4 + 16 + 4 + 16 + 4 + 16);
}

TEST(AsrmMatrix, LeadingNumbersAndStageLimits) {
    EXPECT_EQ(leadingNumber(u"4*"), 4);
    EXPECT_EQ(leadingNumber(u"8*"), 8);
    EXPECT_EQ(leadingNumber(u" 20 "), 20);
    EXPECT_EQ(leadingNumber(u"20.5"), 20);
    EXPECT_EQ(leadingNumber(u""), 0);
    EXPECT_EQ(leadingNumber(u"n.a."), 0);
    const std::pair<int, const char*> limits[] = {{0, "stage 1"},   {5, "stage 1"},   {6, "stage 2"},
                                                  {15, "stage 2"},  {16, "stage 3"},  {40, "stage 3"},
                                                  {41, "stage 4a"}, {44, "stage 4a"}, {150, "stage 4a"}};
    for (const auto& [total, stage] : limits) {
        EXPECT_EQ(stageKeys()[stagePicture(total) - 1], QString::fromLatin1(stage)) << total;
    }
}

TEST(AsrmMatrix, ClicksKeepOneCellPerRowAndTheTotalFollows) {
    AsrmMatrix matrix;
    QSignalSpy totals(&matrix, &AsrmMatrix::totalChanged);
    const int deep = rowOf(QStringLiteral("LB44"));
    const int culdesac = rowOf(QStringLiteral("LB77"));
    const int tube = rowOf(QStringLiteral("lb666"));

    matrix.click(deep, 0);
    matrix.click(culdesac, 1);
    EXPECT_EQ(matrix.totalText(), QStringLiteral("44"));
    EXPECT_EQ(matrix.endometriosisSubtotal(), 4);
    // Another cell of the same row moves the choice and recomputes from every chosen cell.
    matrix.click(deep, 2);
    EXPECT_EQ(matrix.chosen(deep), 2);
    EXPECT_EQ(matrix.totalText(), QStringLiteral("60"));
    // "8*" counts 8; the chosen cell clicked again leaves the total.
    matrix.click(tube, 1);
    EXPECT_EQ(matrix.totalText(), QStringLiteral("68"));
    matrix.click(tube, 1);
    EXPECT_EQ(matrix.chosen(tube), -1);
    EXPECT_EQ(matrix.totalText(), QStringLiteral("60"));
    EXPECT_EQ(matrix.chosenCellsText(), QStringLiteral("LB44(2) LB77(1)"));
    EXPECT_EQ(totals.count(), 5);

    // Cleared: the total stays until it is set.
    matrix.azzeraMatrice();
    EXPECT_FALSE(matrix.anyChosen());
    EXPECT_EQ(matrix.totalText(), QStringLiteral("60"));
}

TEST(AsrmMatrix, AStoredTotalWithoutCellsGivesWayToTheFirstClick) {
    AsrmMatrix matrix;
    matrix.setTotalText(QStringLiteral("20"));
    matrix.click(rowOf(QStringLiteral("LB33")), 1); // a 2
    EXPECT_EQ(matrix.totalText(), QStringLiteral("2"));
    // A stored total a cell is taken from: the subtraction is from the total shown.
    matrix.setTotalText(QStringLiteral("20"));
    matrix.click(rowOf(QStringLiteral("LB33")), 1);
    EXPECT_EQ(matrix.totalText(), QStringLiteral("18"));
}

TEST(AsrmMatrix, StoredCellsAreChosenAgainAndUnknownOnesPassedOver) {
    AsrmMatrix matrix;
    matrix.chooseCells(u"LB44(0) LB77(1) LB99(7) XX(1) lb666(1) junk");
    EXPECT_EQ(matrix.chosenCellsText(), QStringLiteral("LB44(0) LB77(1) lb666(1)"));
    EXPECT_EQ(matrix.CalcoloTotaleASRM(), 52);
    EXPECT_EQ(matrix.endometriosisSubtotal(), 4);
}
