// A test registry: a new registry file in a temporary folder with its connection open (the fixture), a case and its
// tracing rows as the patient chart and the registry browser create them (the tracing fields null until the first
// registration), and reading a stored column back.
#pragma once

#include "db/Database.h"
#include "db/DbDates.h"
#include "registry/store/RegistrySchema.h"

#include <QDate>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>

// A new registry file, open for the test.
class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("qo.cvd"));
        ASSERT_TRUE(createRegistryDatabase(path, QStringLiteral("test-password")).ok());
        ASSERT_TRUE(m_db.open(path, QStringLiteral("test-password")));
    }

    QTemporaryDir m_dir;
    Database m_db;
};

namespace registry_rows {

inline void insertPatient(Database& db, qint64 number, const QString& code, const QDate& firstInterview) {
    Statement insert = db.prepare(QStringLiteral(
        "INSERT INTO Pazienti (NumeroPaziente, CodicePaziente, CognomeInChiaro, Nome, DataPrimaIntervista) "
        "VALUES (?1, ?2, 'ROSSI', 'MARIA', ?3)"));
    ASSERT_TRUE(insert.isValid()) << db.lastError().toStdString();
    ASSERT_TRUE(insert.bindInt(1, number) && insert.bindText(2, code) && insert.bindDate(3, firstInterview));
    ASSERT_TRUE(insert.run()) << insert.errorText().toStdString();
}

inline qint64 insertTracing(Database& db, qint64 number, int ordinal, const QString& code,
                            const std::optional<QDate>& date = std::nullopt) {
    Statement insert = db.prepare(
        QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, CodicePaziente, EtàPaziente, "
                       "CampoGUID, DataUltimoAggiornamento, DataTracciato) "
                       "VALUES (?1, ?2, ?3, 34, '0123456789ABCDEF0123456789ABCDEF', '2024-03-01T10:00:00', ?4)"));
    EXPECT_TRUE(insert.isValid()) << db.lastError().toStdString();
    EXPECT_TRUE(insert.bindInt(1, number) && insert.bindInt(2, ordinal) && insert.bindText(3, code));
    EXPECT_TRUE(date ? insert.bindDate(4, *date) : insert.bindNull(4));
    EXPECT_TRUE(insert.run()) << insert.errorText().toStdString();
    return db.lastInsertRowId();
}

// A column of the Tracciati row, as stored.
inline QVariant storedColumn(Database& db, qint64 rowId, const QString& column) {
    Statement read =
        db.prepare(QStringLiteral("SELECT %1 FROM Tracciati WHERE ID = ?1").arg(Database::quoteIdentifier(column)));
    if (!read.isValid() || !read.bindInt(1, rowId) || read.step() != Statement::Step::Row) {
        ADD_FAILURE() << "cannot read " << column.toStdString() << ": " << db.lastError().toStdString();
        return {};
    }
    return read.value(0);
}

} // namespace registry_rows
