// The staff database: the empty factory file, the valid-profile rule, access-level names, finding a profile.
#include "profiles/StaffProfiles.h"

#include "crypto/CipherProcedures.h"
#include "crypto/CipherSettings.h"
#include "db/Database.h"
#include "profiles/StaffSchema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// SetUp creates the staff file with this password and opens it again with the same one.
const QString kStaffPassword = QStringLiteral("plumbata");

TEST(AccessLevelName, RangesAndTheirBorders) {
    // Each limit stands beside its upper neighbour: 10 is still "min" and 11 is "good", and
    // likewise 100/101, 1000/1001 and 10000/10001. An off-by-one at any border fails a row.
    const std::pair<qint64, const char*> cases[] = {
        {-5, "min"},      {0, "min"},        {10, "min"},   {11, "good"},   {100, "good"},
        {101, "optimal"}, {1000, "optimal"}, {1001, "max"}, {10000, "max"}, {10001, "n.d."},
    };
    for (const auto& [level, name] : cases) {
        EXPECT_EQ(AccessLevelName(level), QString::fromUtf8(name)) << level;
        // The text overload must ignore blanks around the number: " 11 " gives "good" just as 11
        // does.
        EXPECT_EQ(AccessLevelName(QStringLiteral(" %1 ").arg(level)), QString::fromUtf8(name)) << level;
    }
    // Text that is no number and a null string both give "n.d.". Reading them as 0 would wrongly
    // give "min".
    EXPECT_EQ(AccessLevelName(QStringLiteral("alto")), QStringLiteral("n.d."));
    EXPECT_EQ(AccessLevelName(QString()), QStringLiteral("n.d."));
}

TEST(ValidProfile, AliasAndExpiryOfStaffMembers) {
    // A fixed noon keeps the cases independent of the clock and leaves room on the same day for
    // expiries before it.
    const QDateTime now(QDate(2024, 6, 15), QTime(12, 0, 0));
    const auto staff = [](const char* alias, const char* expiry) {
        StaffProfile profile;
        profile.table = StaffTable::ProfiliPersonali;
        profile.logAlias = QString::fromUtf8(alias);
        profile.expirationDate = QString::fromUtf8(expiry);
        return profile;
    };
    EXPECT_TRUE(isValidProfile(staff("rossi", ""), now)) << "no expiry";
    EXPECT_TRUE(isValidProfile(staff("rossi", "2024-06-15T12:00:00"), now)) << "expiring right now";
    EXPECT_TRUE(isValidProfile(staff("rossi", "2025-01-01"), now));
    EXPECT_FALSE(isValidProfile(staff("rossi", "2024-06-15T11:59:59"), now)) << "expired a second ago";
    // Read as 00:00, this expiry lies twelve hours before the noon in now, so a profile is already
    // invalid on the day it names.
    EXPECT_FALSE(isValidProfile(staff("rossi", "2024-06-15"), now)) << "a date alone means its midnight";
    EXPECT_FALSE(isValidProfile(staff("rossi", "2020-01-01"), now));
    // An unreadable expiry makes the profile invalid, whereas an empty one means that it never
    // expires.
    EXPECT_FALSE(isValidProfile(staff("rossi", "presto"), now)) << "an expiry that is not a date";
    EXPECT_FALSE(isValidProfile(staff("  ", ""), now)) << "an empty alias";

    // The same past date that made a staff member invalid above; only the table differs, so the
    // table alone decides whether the expiry counts.
    StaffProfile supervisor = staff("capo", "2020-01-01");
    supervisor.table = StaffTable::Supervisore;
    EXPECT_TRUE(isValidProfile(supervisor, now)) << "only staff members expire";
    supervisor.logAlias.clear();
    EXPECT_FALSE(isValidProfile(supervisor, now));
}

class StaffDatabaseTest : public ::testing::Test {
protected:
    // A new folder and file for each test, so rows never carry over. A failed ASSERT here keeps
    // the test body from running on a database that is not open.
    void SetUp() override {
        const QString file = m_dir.filePath(QStringLiteral("staff.cvd"));
        const Status status = createStaffDatabase(file, kStaffPassword);
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
        ASSERT_TRUE(m_db.open(file, kStaffPassword));
    }

    // Writes a row by plain SQL, with the password enciphered under fixedCipherKey() so that
    // findProfile can match it. A row holding the clear password would not be found.
    void addProfile(StaffTable table, const QString& alias, const QString& password, const QString& level,
                    const QVariant& expiry = {}) {
        const bool personal = table == StaffTable::ProfiliPersonali;
        // The table name goes into the text because SQL cannot bind one; the values are bound.
        // Column and placeholder are added together: Autore gets four of each, ProfiliPersonali a
        // fifth pair for ExpirationDate.
        Statement insert = m_db.prepare(
            QStringLiteral("INSERT INTO %1 (LogAlias, pw, FrasePerPassword, AccessLevel%2) VALUES (?1, ?2, ?3, ?4%3)")
                .arg(staffTableName(table), personal ? QStringLiteral(", ExpirationDate") : QString(),
                     personal ? QStringLiteral(", ?5") : QString()));
        // The blanks around the phrase are deliberate: the lookup test expects it back without
        // them.
        QVariantList values{alias, CifraTesto(password, fixedCipherKey()), QStringLiteral(" il mio gatto "), level};
        if (personal) {
            values << expiry;
        }
        ASSERT_TRUE(insert.bindAll(values)) << insert.errorText().toStdString();
        ASSERT_TRUE(insert.run());
    }

    // Declared before m_db, so it is destroyed after it: the folder goes only once the database
    // object in front of it is gone.
    QTemporaryDir m_dir;
    Database m_db;
};

TEST_F(StaffDatabaseTest, TheFactoryFileHoldsTheThreeTablesEmpty) {
    // List equality also fixes the order of the names, not just which ones there are.
    EXPECT_EQ(staffTableNames(), (QStringList{QStringLiteral("Supervisore"), QStringLiteral("ProfiliPersonali"),
                                              QStringLiteral("Autore")}));
    for (const QString& table : staffTableNames()) {
        Statement count = m_db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        // count(*) yields one row even for an empty table, so a step without a row means that the
        // query failed, not that the table is empty.
        ASSERT_EQ(count.step(), Statement::Step::Row) << table.toStdString();
        EXPECT_EQ(count.columnInt64(0), 0) << table.toStdString();
        for (const char* column : {"LogAlias", "pw", "FrasePerPassword", "AccessLevel"}) {
            EXPECT_TRUE(m_db.columnName(table, QString::fromUtf8(column))) << table.toStdString() << "." << column;
        }
    }
    EXPECT_TRUE(m_db.columnName(QStringLiteral("ProfiliPersonali"), QStringLiteral("ExpirationDate")));
}

TEST_F(StaffDatabaseTest, TheFirstRowWhoseAliasAndEncipheredPasswordMatchIsTheProfile) {
    // Both rows fit the same alias and password once trimmed, but they differ in level and expiry.
    // The level that comes back, 50 or 500, tells which row was taken.
    addProfile(StaffTable::ProfiliPersonali, QStringLiteral(" bianchi "), QStringLiteral("segreto"),
               QStringLiteral("50"), QStringLiteral("2020-01-01"));
    addProfile(StaffTable::ProfiliPersonali, QStringLiteral("bianchi"), QStringLiteral("segreto"),
               QStringLiteral("500"));

    const auto found =
        findProfile(m_db, StaffTable::ProfiliPersonali, QStringLiteral("bianchi"), QStringLiteral("segreto"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->logAlias, QStringLiteral("bianchi")) << "values are trimmed";
    EXPECT_EQ(found->accessLevel, QStringLiteral("50")) << "the first match counts, valid or not";
    EXPECT_EQ(found->frasePerPassword, QStringLiteral("il mio gatto"));
    EXPECT_EQ(found->expirationDate, QStringLiteral("2020-01-01"));
    // Finding and validity are separate steps: findProfile returns the row that expired in 2020,
    // and the caller must still ask isValidProfile.
    EXPECT_FALSE(isValidProfile(*found, QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
    EXPECT_NE(found->pw, QStringLiteral("segreto")) << "the password is stored enciphered";

    // Each miss changes one thing: the case of the password, the alias, then the table. The last
    // call shows that empty credentials match no row.
    EXPECT_FALSE(findProfile(m_db, StaffTable::ProfiliPersonali, QStringLiteral("bianchi"), QStringLiteral("Segreto")));
    EXPECT_FALSE(findProfile(m_db, StaffTable::ProfiliPersonali, QStringLiteral("rossi"), QStringLiteral("segreto")));
    EXPECT_FALSE(findProfile(m_db, StaffTable::Supervisore, QStringLiteral("bianchi"), QStringLiteral("segreto")));
    EXPECT_FALSE(findProfile(m_db, StaffTable::ProfiliPersonali, QString(), QString()));
}

TEST_F(StaffDatabaseTest, OnlyTheFirstAuthorRowCounts) {
    addProfile(StaffTable::Autore, QStringLiteral("autore"), QStringLiteral("uno"), QStringLiteral("20000"));
    // This row has an alias and password that fit each other, so the miss at the end can only come
    // from its being second.
    addProfile(StaffTable::Autore, QStringLiteral("altro"), QStringLiteral("due"), QStringLiteral("20000"));

    const auto author = findProfile(m_db, StaffTable::Autore, QStringLiteral("autore"), QStringLiteral("uno"));
    ASSERT_TRUE(author);
    // 20000 lies above the last named range, which ends at 10000. A level without a name does not
    // make the profile invalid.
    EXPECT_EQ(AccessLevelName(author->accessLevel), QStringLiteral("n.d."));
    EXPECT_TRUE(isValidProfile(*author, QDateTime::currentDateTime()));
    EXPECT_FALSE(findProfile(m_db, StaffTable::Autore, QStringLiteral("altro"), QStringLiteral("due")));
}

} // namespace
