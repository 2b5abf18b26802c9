// The stored forms of dates and moments.
#include "db/DbDates.h"

#include <gtest/gtest.h>

namespace {

TEST(DbDates, StoredFormsAndTheirReading) {
    EXPECT_EQ(dbDateText(QDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
    EXPECT_EQ(dbDateTimeText(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1))), QStringLiteral("2024-03-07T09:05:01"));
    EXPECT_EQ(dbDateText(QDate()), QString());
    // A moment kept in another time zone is stored as the same instant in local time.
    const QDateTime elsewhere(QDate(2024, 3, 7), QTime(9, 5, 1), Qt::OffsetFromUTC, 5400);
    EXPECT_EQ(parseDbDateTime(dbDateTimeText(elsewhere)), elsewhere);
    EXPECT_EQ(parseDbDateTime(dbDateTimeText(elsewhere.toUTC())), elsewhere);

    EXPECT_EQ(parseDbDate(u"2024-03-07"), QDate(2024, 3, 7));
    EXPECT_EQ(parseDbDate(u"2024-03-07T09:05:01"), QDate(2024, 3, 7));
    EXPECT_EQ(parseDbDateTime(u"2024-03-07"), QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    EXPECT_EQ(parseDbDateTime(u" 2024-03-07T09:05:01 "), QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1)));

    for (const char16_t* bad : {u"", u"07/03/2024", u"2024-02-30", u"2024-03-07T25:00:00", u"2024-03-07 09:05:01x",
                                u"2024-3-7", u"2024-03-07Tnoon"}) {
        EXPECT_EQ(parseDbDate(bad), std::nullopt);
        EXPECT_EQ(parseDbDateTime(bad), std::nullopt);
    }
}

} // namespace
