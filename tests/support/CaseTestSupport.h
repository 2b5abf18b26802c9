// Shared fixture of the patient chart's tests: an open registry in a temporary folder, a fixed clock at
// 07/03/2024 09:05:04 and the charts the tests register.
#pragma once

#include "db/Database.h"
#include "registry/CaseRegistration.h"
#include "registry/PatientChart.h"
#include "support/DbTestSupport.h"
#include "support/EngineFixture.h"
#include "support/FixedClock.h"

// Rossi Maria, born 15/06/1988 (age 36 in 2024), interviewed on 07/03/2024.
[[nodiscard]] inline CaseChart rossiMariaChart() {
    CaseChart chart;
    chart.cognome = QStringLiteral("Rossi");
    chart.nome = QStringLiteral("Maria");
    chart.medicoIntervista = QStringLiteral("Dott.ssa Bianchi");
    chart.dataDiNascita = QDate(1988, 6, 15);
    chart.etaPaziente = 36;
    chart.dataPrimaIntervista = QDate(2024, 3, 7);
    chart.codicePaziente = QStringLiteral("ROMAR-36");
    return chart;
}

// Registers Rossi Maria's chart under another surname and name (their speaking code, age 36); the patient number,
// 0 when the registration failed.
[[nodiscard]] inline qint64 registerNamedCase(Database& db, const QString& surname,
                                              const QString& name = QStringLiteral("Maria")) {
    CaseChart chart = rossiMariaChart();
    chart.cognome = surname;
    chart.nome = name;
    chart.codicePaziente = speakingCode(surname, name, chart.etaPaziente);
    const Result<RegisteredCase> registered = registerCase(db, chart);
    EXPECT_TRUE(registered.ok()) << registered.error().toStdString();
    return registered ? registered->numeroPaziente : 0;
}

// The number of rows of a table; -1 when it cannot be counted.
[[nodiscard]] inline qint64 rowCount(Database& db, const QString& table) {
    Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM ") + table);
    return count.step() == Statement::Step::Row ? count.columnInt64(0).value_or(-1) : -1;
}

// The same on both engines (EngineFixture.h): a new registry, open, on the file or on the test server.
class RegistryEnginesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(openRegistry(m_db));
        m_connection = connectionString();
    }

    static CaseChart rossiMaria() { return rossiMariaChart(); }
    [[nodiscard]] qint64 rows(const QString& table) { return rowCount(m_db, table); }

    ScopedFixedClock m_clock;
    QString m_connection; // the registry's connection string
    Database m_db;
};

class RegistryDatabaseTest : public RegistryFolder {
protected:
    void SetUp() override {
        m_connection = makeRegistry();
        ASSERT_TRUE(m_db.openConnectionString(m_connection)) << m_db.lastError().toStdString();
    }

    static CaseChart rossiMaria() { return rossiMariaChart(); }
    [[nodiscard]] qint64 rows(const QString& table) { return rowCount(m_db, table); }

    ScopedFixedClock m_clock;
    QString m_connection; // the registry's connection string
    Database m_db;
};
