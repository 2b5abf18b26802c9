// The maintenance panel's statistics: the five queries, latest dates a registry does not know yet, and a failure.
#include "db/Database.h"
#include "maintenance/MaintenanceStatistics.h"
#include "registry/store/RegistrySchema.h"
#include "support/EngineFixture.h"
#include "support/MaintenanceTestSupport.h"

namespace {

// On both engines: the panel shows the same figures whichever keeps the registry.
class Statistics : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the code
        // would go on to open a registry on an engine that is not available.
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(openRegistry(m_db));
    }
    // The ASSERT ends this helper and not the test that called it, though the failure is still
    // recorded.
    void run(const QString& sql) { ASSERT_TRUE(m_db.exec(sql)) << m_db.lastError().toStdString(); }

    Database m_db;
};

TEST_P(Statistics, CountsTheLatestDatesAndTheCentres) {
    // The latest registration belongs to patient 2, in the middle of the rows, so taking the last
    // row inserted would give a wrong date.
    run(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente, DataRegistrazione) VALUES "
                       "(1, '2023-11-02T10:15:00'), (2, '2024-02-29T18:40:05'), (3, '2024-01-10T00:00:00')"));
    // One tracing has no date and one has no centre, yet both count towards the 4. PADOVA comes
    // twice and must be listed once.
    run(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, DataTracciato, CodiceCliente) VALUES "
                       "(1, '2023-11-02', 'PADOVA'), (1, '2024-03-01', 'MILANO'), (2, NULL, 'PADOVA'), "
                       "(3, '2024-01-10', NULL)"));
    const Result<RegistryStatistics> statistics = readRegistryStatistics(m_db);
    ASSERT_TRUE(statistics.ok()) << statistics.error().toStdString();
    EXPECT_EQ(statistics->numeroCasi, QStringLiteral("3"));
    EXPECT_EQ(statistics->ultimaDataCaso, QStringLiteral("29/02/2024 18:40:05"));
    EXPECT_EQ(statistics->numeroTracciati, QStringLiteral("4"));
    EXPECT_EQ(statistics->ultimaDataTracciato, QStringLiteral("01/03/2024"));
    // One entry per centre, in the order of their codes; tracings without a centre add none.
    EXPECT_EQ(statistics->centri, (QStringList{QStringLiteral("MILANO"), QStringLiteral("PADOVA")}));
}

TEST_P(Statistics, LatestDatesNotKnownYetAreEmptyAndCountsTellWhetherThereAreCases) {
    const struct {
        const char* name;
        const char* rows;
        qint64 cases;
        const char* latestCase;
        const char* latestTracing;
    } cases[] = {
        {"empty registry", "", 0, "", ""},
        {"patients without tracings",
         "INSERT INTO Pazienti (NumeroPaziente, DataRegistrazione) VALUES (1, '2024-01-01T09:00:00')", 1,
         "01/01/2024 09:00:00", ""},
        {"tracings never dated",
         "INSERT INTO Pazienti (NumeroPaziente, DataRegistrazione) VALUES (1, '2024-01-01T09:00:00'); "
         "INSERT INTO Tracciati (NumeroPaziente) VALUES (1)",
         1, "01/01/2024 09:00:00", ""},
        {"tracings without a case", "INSERT INTO Tracciati (NumeroPaziente) VALUES (1)", 0, "", ""},
        {"patients without a registration date",
         "INSERT INTO Pazienti (NumeroPaziente) VALUES (7); "
         "INSERT INTO Tracciati (NumeroPaziente, DataTracciato) VALUES (7, '2024-01-01')",
         1, "", "01/01/2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the rows of the case before have to go first.
        run(QStringLiteral("DELETE FROM Pazienti; DELETE FROM Tracciati;"));
        // The empty registry has no statement to run.
        if (*c.rows != '\0') {
            run(QString::fromUtf8(c.rows));
        }
        const Result<RegistryStatistics> statistics = readRegistryStatistics(m_db);
        ASSERT_TRUE(statistics.ok()) << statistics.error().toStdString();
        // The count comes as a number and as text, and it counts patients: a tracing without its
        // patient gives 0.
        EXPECT_EQ(statistics->caseCount, c.cases);
        EXPECT_EQ(statistics->numeroCasi, QString::number(c.cases));
        // A latest date that is not known must be an empty text, not a made-up date.
        EXPECT_EQ(statistics->ultimaDataCaso, QString::fromLatin1(c.latestCase));
        EXPECT_EQ(statistics->ultimaDataTracciato, QString::fromLatin1(c.latestTracing));
    }
}

TEST_P(Statistics, AQueryThatFailsFails) {
    // A missing table must give an error and not zeros, which would look like an empty registry.
    run(QStringLiteral("DROP TABLE Tracciati"));
    EXPECT_FALSE(readRegistryStatistics(m_db).ok());
}

TEST_P(Statistics, WithoutCentresTheListIsEmpty) {
    // There is a tracing, so the list is empty for want of a centre code and not for want of rows.
    run(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente, DataRegistrazione) VALUES (1, '2024-01-01T09:00:00');"
                       "INSERT INTO Tracciati (NumeroPaziente, DataTracciato) VALUES (1, '2024-01-01')"));
    const Result<RegistryStatistics> statistics = readRegistryStatistics(m_db);
    ASSERT_TRUE(statistics.ok()) << statistics.error().toStdString();
    EXPECT_TRUE(statistics->centri.isEmpty());
}

QO_ON_BOTH_ENGINES(Statistics);

} // namespace
