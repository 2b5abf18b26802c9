// qotarn-tool server, run in-process on a program folder and a schema of its own on the test server: switching
// the installation to the server, the all-or-nothing copy from the file and back.
#include "core/Installation.h"
#include "crypto/CipherProcedures.h"
#include "registry/store/RegistrySchema.h"
#include "registry/store/RegistryServer.h"
#include "registry/store/RegistryUpgrade.h"
#include "registry/tables/AuditTrail.h"
#include "registry/tables/TracingTable.h"
#include "support/DbTestSupport.h"
#include "support/EngineFixture.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

class ServerCommandTest : public RegistryFolder {
protected:
    void SetUp() override {
        QO_SKIP_WITHOUT_TEST_SERVER();
        m_schema.emplace();
        ASSERT_TRUE(m_schema->error().isEmpty()) << m_schema->error().toStdString();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("SYSTEM")));
        writeFile(path(QStringLiteral("SYSTEM/sys.sys")),
                  QStringLiteral("[STRUTTURA SISTEMA]\r\nDBRecords=qo.cvd\r\nPWDBRecords=%1\r\n")
                      .arg(CifraTesto(kTestPassword))
                      .toUtf8());
        (void)makeRegistry(QStringLiteral("SYSTEM/qo.cvd"));
        Database file;
        ASSERT_TRUE(file.open(path(QStringLiteral("SYSTEM/qo.cvd")), kTestPassword));
        ASSERT_TRUE(file.exec(
            QStringLiteral("INSERT INTO Pazienti (ID, NumeroPaziente, CognomeInChiaro, DataRegistrazione) VALUES "
                           "(5, 11, 'Rossi', '2024-03-07T10:00:00'), (9, 12, 'D''Angelo', NULL);"
                           "INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, QO, GrafoBase) VALUES "
                           "(11, 1, 12.5, x'00ff'), (11, 2, NULL, NULL), (12, 1, 3, NULL);"
                           "INSERT INTO QuestionariDolore (IDTracciato, NumeroPaziente, VAS, GrigliaPRI) VALUES "
                           "(1, 11, 7, '0|2|3');"
                           "INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, "
                           "PathImmagine) VALUES (11, 1, 1, '11-1-1-0123456789abcdef.png');"
                           "INSERT INTO RegistroModifiche (ID, Momento, Postazione, Tabella, IDRiga, Operazione, "
                           "NumeroPaziente, Campi) VALUES (40, '2024-03-07T10:00:00', 'desk', 'Pazienti', 5, 'insert', "
                           "11, '{}'), (42, '2024-03-08T11:00:00', 'desk', 'Tracciati', 1, 'update', 11, "
                           "'{\"QO\":[null,12.5]}')")))
            << file.lastError().toStdString();
    }

    int run(const QStringList& args) {
        m_run = runTool(&runServerCommand, QStringList{QStringLiteral("--home"), m_dir.path()} + args);
        return m_run.code;
    }

    // Every row of every table of the registry, its values as text (bytes in hexadecimal), in ID order.
    static QStringList contents(Database& db) {
        QStringList rows;
        for (const QString& table : registryTableNames()) {
            Statement query = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
            while (query.step() == Statement::Step::Row) {
                QStringList values{table};
                for (int i = 0; i < query.columnCount(); ++i) {
                    const QVariant value = query.value(i);
                    values << (value.isNull() ? QStringLiteral("NULL")
                               : value.typeId() == QMetaType::QByteArray
                                   ? QString::fromLatin1(value.toByteArray().toHex())
                                   : value.toString());
                }
                rows << values.join(u'|');
            }
        }
        return rows;
    }

    std::optional<ServerSchema> m_schema;
    ToolRun m_run;
};

TEST_F(ServerCommandTest, SwitchesCopiesEveryRowAndCopiesBackWithTheSameValues) {
    Database file;
    ASSERT_TRUE(file.open(path(QStringLiteral("SYSTEM/qo.cvd")), kTestPassword));
    const QStringList original = contents(file);
    file.close();
    for (const QString& table : registryTableNames()) {
        EXPECT_TRUE(original.join(u'\n').contains(table + u'|')) << "no row of " << table.toStdString();
    }

    ASSERT_EQ(run({QStringLiteral("--url"), m_schema->url()}), 0) << m_run.err;
    EXPECT_NE(m_run.out.find("registry tables made"), std::string::npos) << m_run.out;
    ASSERT_EQ(run({QStringLiteral("--copy-from-file")}), 0) << m_run.err;
    Database server;
    ASSERT_TRUE(server.openServer(m_schema->address()));
    EXPECT_EQ(contents(server), original);

    EXPECT_EQ(run({QStringLiteral("--copy-from-file")}), 1) << "a registry that holds cases is never merged into";
    EXPECT_NE(m_run.err.find("not empty"), std::string::npos) << m_run.err;
    EXPECT_EQ(contents(server), original);
    ASSERT_EQ(run({QStringLiteral("--url"), m_schema->url()}), 0) << m_run.err;
    EXPECT_NE(m_run.out.find("registry tables checked"), std::string::npos) << m_run.out;

    // New rows on the server take IDs after the copied ones, in the trail too.
    ASSERT_TRUE(server.exec(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente) VALUES (13)")));
    EXPECT_EQ(server.lastInsertRowId(), 10);
    ASSERT_TRUE(server.exec(QStringLiteral("DELETE FROM Pazienti WHERE NumeroPaziente = 13")));
    ASSERT_TRUE(server.exec(QStringLiteral("INSERT INTO RegistroModifiche (Tabella) VALUES ('prova')")));
    EXPECT_EQ(server.lastInsertRowId(), 43);
    ASSERT_TRUE(server.exec(QStringLiteral("DELETE FROM RegistroModifiche WHERE ID = 43")));

    ASSERT_EQ(run({QStringLiteral("--to-file")}), 0) << m_run.err;
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("SYSTEM/qo.cvd.prima-del-server"))));
    ASSERT_TRUE(file.open(path(QStringLiteral("SYSTEM/qo.cvd")), kTestPassword));
    EXPECT_EQ(contents(file), original);
}

TEST_F(ServerCommandTest, OnceSwitchedTheTechniciansCommandsWorkOnTheServersRegistryNotOnTheFile) {
    ASSERT_EQ(run({QStringLiteral("--url"), m_schema->url()}), 0) << m_run.err;
    ASSERT_EQ(run({QStringLiteral("--copy-from-file")}), 0) << m_run.err;
    const QString cases = path(QStringLiteral("casi.csv"));
    writeFile(cases,
              QByteArrayLiteral("Cognome,Nome,MedicoIntervista,DataDiNascita\nVerdi,Anna,dr. Neri,12/11/1990\n"));
    const QStringList home{QStringLiteral("--home"), m_dir.path()};
    ToolRun imported = runTool(&runImportCommand, home + QStringList{cases});
    ASSERT_EQ(imported.code, 0) << imported.err;

    const auto caseCount = [](Database& db) {
        Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM Pazienti"));
        return count.step() == Statement::Step::Row ? count.columnInt64(0).value_or(-1) : -1;
    };
    Database server;
    ASSERT_TRUE(server.openServer(m_schema->address())) << server.lastError().toStdString();
    EXPECT_EQ(caseCount(server), 3) << "the imported case is on the server";
    Database file;
    ASSERT_TRUE(file.open(path(QStringLiteral("SYSTEM/qo.cvd")), kTestPassword));
    EXPECT_EQ(caseCount(file), 2) << "the file the installation left is not written";

    // A picture attached to a tracing of the server's registry is copied into this installation's picture folder
    // (never beside a "file" named after the server), named relative to it, and the check finds it with its row.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path(QStringLiteral("foto.png")), "PNG"));
    const ToolRun attached =
        runTool(&runAttachCommand, home + QStringList{QStringLiteral("11"), QStringLiteral("1"), path("foto.png")});
    ASSERT_EQ(attached.code, 0) << attached.err;
    const QStringList pictures = QDir(path(QStringLiteral("SYSTEM/immagini"))).entryList(QDir::Files);
    ASSERT_EQ(pictures.size(), 1) << "copied into the installation's folder";
    Statement row = server.prepare(QStringLiteral("SELECT PathImmagine FROM ImmaginiAllegate WHERE NumeroPaziente = 11 "
                                                  "AND OrdinaleTracciato = 1 AND PathImmagine = ?1"));
    ASSERT_TRUE(row.bindText(1, pictures.first()));
    EXPECT_EQ(row.step(), Statement::Step::Row) << "the row names the copy relative to the folder";
    row = Statement();
    const ToolRun checked = runTool(&runDbCommand, home + QStringList{QStringLiteral("check")});
    EXPECT_EQ(checked.code, 0) << checked.err << checked.out;
    EXPECT_NE(checked.out.find("registry database: server "), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("RegistroModifiche"), std::string::npos) << checked.out;

    const ToolRun audit = runTool(&runAuditCommand, home);
    ASSERT_EQ(audit.code, 0) << audit.err;
    EXPECT_NE(audit.out.find("Pazienti"), std::string::npos) << audit.out;
    EXPECT_NE(audit.out.find("(qotarn)"), std::string::npos) << "the server's trail names the role: " << audit.out;
}

TEST_F(ServerCommandTest, TheProgramsRoleWritesTheRegistryButCanOnlyAddToTheAuditTrail) {
    const QString role = QStringLiteral("qotarn_program");
    Database admin;
    ASSERT_TRUE(admin.openServer(m_schema->address())) << admin.lastError().toStdString();
    Statement exists = admin.prepare(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?1"));
    ASSERT_TRUE(exists.bindText(1, role) && exists.step() == Statement::Step::Row);
    if (exists.columnInt64(0).value_or(0) == 0) {
        ASSERT_TRUE(admin.exec(QStringLiteral("CREATE ROLE qotarn_program LOGIN"))) << admin.lastError().toStdString();
    }

    ASSERT_EQ(run({QStringLiteral("--url"), m_schema->url(), QStringLiteral("--program-role"), role}), 0) << m_run.err;
    EXPECT_NE(m_run.out.find("GRANT SELECT, INSERT ON "), std::string::npos) << m_run.out;
    EXPECT_NE(m_run.out.find(std::string("\"") + kAuditTable + "\" TO \"qotarn_program\""), std::string::npos)
        << m_run.out;
    EXPECT_NE(m_run.out.find("now uses the registry on the server"), std::string::npos) << m_run.out;

    // The program, logged in as the role, writes a tracing with its audit row, and can neither change nor remove
    // audit rows.
    Database program;
    ASSERT_TRUE(program.openServer(
        QString(m_schema->address()).replace(QStringLiteral("user=qotarn"), QStringLiteral("user=") + role)))
        << program.lastError().toStdString();
    // What the program checks at each start passes as the role, which owns nothing.
    for (const Status& upgraded :
         {ensureAuditTrail(program), ensureUniquePatientNumbers(program), ensureSurnameSearchKeys(program),
          ensurePainQuestionnaireTable(program), ensureStagingColumns(program)}) {
        EXPECT_TRUE(upgraded.ok()) << upgraded.error().toStdString();
    }
    const Result<qint64> tracing =
        insertTracing(program, {{QStringLiteral("NumeroPaziente"), 11}, {QStringLiteral("OrdinaleFollowup"), 1}});
    ASSERT_TRUE(tracing.ok()) << tracing.error().toStdString();
    const auto auditRows = [&program] {
        Statement count = program.prepare(QStringLiteral("SELECT count(*) FROM RegistroModifiche"));
        return count.step() == Statement::Step::Row ? count.columnInt64(0).value_or(-1) : -1;
    };
    const qint64 audited = auditRows();
    EXPECT_GE(audited, 1);
    const Result<QList<AuditEntry>> trail = readAuditTrail(program);
    ASSERT_TRUE(trail.ok() && !trail->isEmpty()) << trail.error().toStdString();
    EXPECT_EQ(trail->first().ruoloDatabase, role) << "the role the workstation logged in as";
    EXPECT_EQ(trail->first().tabella, QStringLiteral("Tracciati"));
    EXPECT_FALSE(program.exec(QStringLiteral("UPDATE RegistroModifiche SET Tabella = 'altro'")));
    EXPECT_NE(program.lastError().indexOf(QLatin1String("permission denied")), -1) << program.lastError().toStdString();
    EXPECT_FALSE(program.exec(QStringLiteral("DELETE FROM RegistroModifiche")));
    EXPECT_EQ(auditRows(), audited);

    EXPECT_EQ(run({QStringLiteral("--copy-from-file"), QStringLiteral("--program-role"), role}), 1);
    EXPECT_NE(m_run.err.find("--program-role goes with --url"), std::string::npos) << m_run.err;
}

TEST_F(ServerCommandTest, ASecondCopyIntoTheSameServerRegistryIsRefusedPlainly) {
    ASSERT_EQ(run({QStringLiteral("--url"), m_schema->url()}), 0) << m_run.err;
    // Another installation's copy into this registry is under way.
    Database other;
    ASSERT_TRUE(other.openServer(m_schema->address()));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN")));
    ASSERT_TRUE(other.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kRegistryCopyKey)));
    EXPECT_EQ(run({QStringLiteral("--copy-from-file")}), 1);
    EXPECT_NE(m_run.err.find("another copy into this server registry is running"), std::string::npos) << m_run.err;
    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(run({QStringLiteral("--copy-from-file")}), 0) << m_run.err;
}

// A server reached through its Unix socket, the folder written percent-encoded as the host of the URL: the URL the
// role logs in with keeps it, so the grants and the switch are made together.
TEST_F(ServerCommandTest, ARoleOnASocketHostWrittenPercentEncodedGetsItsGrantsAndTheSwitch) {
    const QString role = QStringLiteral("qotarn_program");
    Database admin;
    ASSERT_TRUE(admin.openServer(m_schema->address())) << admin.lastError().toStdString();
    Statement exists = admin.prepare(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?1"));
    ASSERT_TRUE(exists.bindText(1, role) && exists.step() == Statement::Step::Row);
    if (exists.columnInt64(0).value_or(0) == 0) {
        ASSERT_TRUE(admin.exec(QStringLiteral("CREATE ROLE qotarn_program LOGIN"))) << admin.lastError().toStdString();
    }
    exists = Statement();
    const QString url = m_schema->urlWithHostInAuthority();
    ASSERT_TRUE(url.contains(QLatin1String("@%2F"))) << url.toStdString();
    ASSERT_EQ(run({QStringLiteral("--url"), url, QStringLiteral("--program-role"), role}), 0) << m_run.err;
    EXPECT_NE(m_run.out.find("now uses the registry on the server"), std::string::npos) << m_run.out;
    const RegistryServerConfig config = [&] {
        const ScopedInstallation scoped{Installation(m_dir.path())};
        return readRegistryServerConfig();
    }();
    EXPECT_TRUE(config.url.startsWith(QStringLiteral("postgresql://qotarn_program@%2F"))) << config.url.toStdString();
    Database asProgram;
    EXPECT_TRUE(openRegistryServer(config, asProgram).ok());

    // A role that cannot log in is refused before anything is granted, and the installation stays as it was.
    EXPECT_EQ(run({QStringLiteral("--url"), url, QStringLiteral("--program-role"), QStringLiteral("nessuno")}), 1);
    EXPECT_NE(m_run.err.find("nothing was granted"), std::string::npos) << m_run.err;
    const ScopedInstallation scoped{Installation(m_dir.path())};
    EXPECT_EQ(readRegistryServerConfig().url, config.url);
}

TEST_F(ServerCommandTest, RefusesAPasswordOnTheCommandLineAndAServerItCannotReach) {
    EXPECT_EQ(run({QStringLiteral("--url"), QStringLiteral("postgresql://qotarn:segreta@localhost/registro")}), 1);
    EXPECT_NE(m_run.err.find("must not hold a password"), std::string::npos) << m_run.err;
    EXPECT_EQ(m_run.err.find("segreta"), std::string::npos) << m_run.err;
    EXPECT_EQ(run({QStringLiteral("--url"), QStringLiteral("postgresql://qotarn@/nessuno?host=/nonexistent")}), 1);
    EXPECT_NE(m_run.err.find("cannot connect to the registry server"), std::string::npos) << m_run.err;
}

} // namespace
