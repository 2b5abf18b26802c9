// Several workstations starting together on one registry of the test server: each start-up brings the registry up
// to this version's schema, and two that do it at the same moment must both succeed, each change made once.
#include "registry/CaseImport.h"
#include "registry/store/RegistrySchema.h"
#include "registry/store/RegistryUpgrade.h"
#include "registry/tables/AuditTrail.h"
#include "registry/tables/PainQuestionnaireTable.h"
#include "registry/tables/PatientTable.h"
#include "support/EngineFixture.h"
#include "support/FixedClock.h"

#include <QStringList>
#include <latch>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The upgrades in start-up's order.
QStringList upgrade(Database& db) {
    QStringList failures;
    for (const auto& step : {&ensureAuditTrail, &ensureUniquePatientNumbers, &ensureSurnameSearchKeys,
                             &ensurePainQuestionnaireTable, &ensureStagingColumns}) {
        if (const Status done = step(db); !done) {
            failures << done.error();
        }
    }
    return failures;
}

TEST(Workstations, StartingTogetherOnARegistryMadeByAnEarlierVersionBothUpgradeIt) {
    QO_SKIP_WITHOUT_TEST_SERVER();
    // Each round a registry as an earlier version made it, and two workstations starting on it at the same moment.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const ServerSchema schema;
        ASSERT_TRUE(schema.error().isEmpty()) << schema.error().toStdString();
        {
            Database maker;
            ASSERT_TRUE(maker.openServer(schema.address())) << maker.lastError().toStdString();
            ASSERT_TRUE(createRegistrySchemaOnServer(maker).ok());
            ASSERT_TRUE(
                maker.exec(QStringLiteral("DROP TABLE RegistroModifiche; DROP TABLE QuestionariDolore; "
                                          "DROP INDEX %1; ALTER TABLE Pazienti DROP COLUMN %2; "
                                          "ALTER TABLE Tracciati DROP COLUMN ASRMcelle; "
                                          "ALTER TABLE Tracciati DROP COLUMN ASRMendometriosi")
                               .arg(QString::fromLatin1(kPatientNumberIndex), QString::fromLatin1(kSurnameKeyColumn))))
                << maker.lastError().toStdString();
        }
        QStringList failures[2];
        std::latch together(2);
        const auto workstation = [&](int which) {
            Database db;
            if (!db.openServer(schema.address())) {
                failures[which] << db.lastError();
                together.count_down();
                return;
            }
            together.arrive_and_wait();
            failures[which] = upgrade(db);
            // Each then writes what the upgrades made, spelt as the schema spells it.
            const QString uses[] = {
                QStringLiteral("INSERT INTO QuestionariDolore (IDTracciato, VAS) VALUES (%1, 3)").arg(which + 1),
                QStringLiteral("UPDATE Pazienti SET CognomeRicerca = 'rossi'"),
                QStringLiteral("UPDATE Tracciati SET ASRMcelle = '', ASRMendometriosi = 0"),
                QStringLiteral("SELECT count(*) FROM RegistroModifiche WHERE RuoloDatabase IS NULL"),
            };
            for (const QString& use : uses) {
                if (!db.exec(use)) {
                    failures[which] << db.lastError();
                }
            }
        };
        std::thread first(workstation, 0);
        std::thread second(workstation, 1);
        first.join();
        second.join();
        EXPECT_EQ(failures[0], QStringList()) << failures[0].join(u'\n').toStdString();
        EXPECT_EQ(failures[1], QStringList()) << failures[1].join(u'\n').toStdString();

        Database db;
        ASSERT_TRUE(db.openServer(schema.address()));
        const Status complete = checkRegistrySchema(db);
        EXPECT_TRUE(complete.ok()) << complete.error().toStdString();
        EXPECT_TRUE(db.tableName(QString::fromLatin1(kAuditTable)).has_value());
        EXPECT_TRUE(db.tableName(QString::fromLatin1(kPainQuestionnaireTable)).has_value());
    }
}

// Two workstations importing a file of cases into one server registry at the same moment: both imports go in whole,
// every case with a number of its own (registration's numbering lock serves imports too). Each workstation is a
// process of its own, as on two desks, whose clocks give the same moment and so the same first numbers.
TEST(Workstations, ImportingTogetherBothSucceedWithDistinctNumbers) {
    QO_SKIP_WITHOUT_TEST_SERVER();
    const ServerSchema schema;
    ASSERT_TRUE(schema.error().isEmpty()) << schema.error().toStdString();
    {
        Database maker;
        ASSERT_TRUE(maker.openServer(schema.address())) << maker.lastError().toStdString();
        ASSERT_TRUE(createRegistrySchemaOnServer(maker).ok());
    }
    const ScopedFixedClock clock(QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[2];
    for (int which = 0; which < 2; ++which) {
        QByteArray file = "Cognome,Nome,MedicoIntervista,DataDiNascita\n";
        for (int i = 0; i < 20; ++i) {
            file += QStringLiteral("Caso%1x%2,Anna,dr. Neri,12/11/1990\n").arg(which).arg(i).toUtf8();
        }
        children[which] = fork();
        ASSERT_GE(children[which], 0);
        if (children[which] == 0) {
            close(start[1]);
            Database db;
            if (!db.openServer(schema.address())) {
                _exit(2);
            }
            char go = 0;
            static_cast<void>(read(start[0], &go, 1)); // both begin when the parent closes the pipe
            const Result<ImportReport> imported = importCases(db, file, false);
            _exit(imported && imported->imported == 20 ? 0 : 1);
        }
    }
    close(start[0]);
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an import failed";
    }
    Database db;
    ASSERT_TRUE(db.openServer(schema.address()));
    Statement numbers = db.prepare(QStringLiteral("SELECT count(*), count(DISTINCT NumeroPaziente) FROM Pazienti"));
    ASSERT_EQ(numbers.step(), Statement::Step::Row);
    EXPECT_EQ(numbers.columnInt64(0), 40);
    EXPECT_EQ(numbers.columnInt64(1), 40);
}

} // namespace
