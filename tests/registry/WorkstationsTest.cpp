// Several workstations starting together on one registry of the test server: each start-up brings the registry up
// to this version's schema, and two that do it at the same moment must both succeed, each change made once.
#include "registry/store/RegistrySchema.h"
#include "registry/store/RegistryUpgrade.h"
#include "registry/tables/AuditTrail.h"
#include "registry/tables/PainQuestionnaireTable.h"
#include "registry/tables/PatientTable.h"
#include "support/EngineFixture.h"

#include <QStringList>
#include <latch>
#include <thread>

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

} // namespace
