// The reserve copy of a registry on the test server: the server's dump of one moment, proven by reading it back
// whole, its password never on a command line, and the previous dump surviving every failure.
#include "maintenance/ServerReserveCopy.h"

#include "db/Database.h"
#include "maintenance/ImageFolderCopy.h"
#include "maintenance/SyntheticRegistry.h"
#include "registry/store/RegistrySchema.h"
#include "support/EngineFixture.h"
#include "support/MaintenanceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kServerPassword = QStringLiteral("segreta-del-server");

// An environment variable set for a scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value) : m_name(name) { qputenv(name, value); }
    ~ScopedEnvironment() { qunsetenv(m_name); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
};

// A registry of synthetic cases in a schema of its own on the test server; the dumps go into a temporary folder.
class ServerReserveCopy : public MaintenanceFolder {
protected:
    void SetUp() override {
        QO_SKIP_WITHOUT_TEST_SERVER();
        MaintenanceFolder::SetUp();
        m_schema.emplace();
        ASSERT_TRUE(m_schema->error().isEmpty()) << m_schema->error().toStdString();
        ASSERT_TRUE(m_server.openServer(m_schema->address())) << m_server.lastError().toStdString();
        const Status made = createRegistrySchemaOnServer(m_server);
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
        const Status added = insertSyntheticCases(m_server, {6, 2, 32});
        ASSERT_TRUE(added.ok()) << added.error().toStdString();
    }

    [[nodiscard]] QString dump() const { return path(QString::fromLatin1(kServerReserveCopyFileName)); }
    // The workstation's attached pictures, and those the dump carries.
    [[nodiscard]] QString pictures() const { return path(QStringLiteral("SYSTEM/immagini")); }
    [[nodiscard]] QString carried() const { return carriedImageFolder(dump()); }

    [[nodiscard]] Result<TableCounts> copy(CopyStepHook hook = {}) const {
        ReserveCopyRequest request;
        request.source = m_schema->url();
        request.password = kServerPassword; // the test server trusts its socket: it is only passed on
        request.destination = dump();
        request.pictures = pictures();
        request.beforeStep = std::move(hook);
        return makeReserveCopy(request);
    }

    std::optional<ServerSchema> m_schema;
    Database m_server;
};

TEST_F(ServerReserveCopy, IsTheDumpOfOneMomentProvenAndReadableByItsOwnerOnly) {
    writeFile(QDir(pictures()).filePath(QStringLiteral("1_1_1.png")), QByteArrayLiteral("png"));
    writeFile(QDir(pictures()).filePath(QStringLiteral("1_1_2.jpg")), QByteArrayLiteral("jpeg"));
    // pg_dump seen through a wrapper that writes down its arguments and the password in its environment.
    const QString seen = path(QStringLiteral("seen"));
    writeFile(path(QStringLiteral("pg_dump")),
              QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.args'\nprintf '%s' \"$PGPASSWORD\" > '%1.env'\n"
                             "exec pg_dump \"$@\"\n")
                  .arg(seen)
                  .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("pg_dump")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const ScopedEnvironment wrapper("QOTARN_PG_DUMP", path(QStringLiteral("pg_dump")).toUtf8());

    const TableCounts before = *countTableRows(m_server);
    // A workstation registers a case once the copy's moment is taken: the dump holds the registry of that moment.
    const Result<TableCounts> made = copy([this](CopyStep step) {
        if (step == CopyStep::Export) {
            return insertSyntheticCases(m_server, {1, 1, 0});
        }
        return Status::success();
    });
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(*made, before);
    EXPECT_EQ(made->value(QStringLiteral("Pazienti")), 6);
    EXPECT_EQ(countTableRows(m_server)->value(QStringLiteral("Pazienti")), 7);
    const Result<TableCounts> held = readServerDump(dump());
    ASSERT_TRUE(held.ok()) << held.error().toStdString();
    EXPECT_EQ(*held, before);

    EXPECT_EQ(QFileInfo(dump()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(filesIn(carried()), (QStringList{QStringLiteral("1_1_1.png"), QStringLiteral("1_1_2.jpg")}));
    EXPECT_EQ(readBytes(QDir(carried()).filePath(QStringLiteral("1_1_2.jpg"))), QByteArrayLiteral("jpeg"));
    EXPECT_FALSE(readBytes(path(QStringLiteral("seen.args"))).contains(kServerPassword.toUtf8()));
    EXPECT_EQ(readBytes(path(QStringLiteral("seen.env"))), kServerPassword.toUtf8());
    EXPECT_EQ(filesIn(m_dir.path()),
              (QStringList{QStringLiteral("pg_dump"), QStringLiteral("qo.cvd"), QStringLiteral("qobak.dump"),
                           QStringLiteral("seen.args"), QStringLiteral("seen.env")}));
}

TEST_F(ServerReserveCopy, AFailureAtAnyStepKeepsThePreviousDumpAndItsPictures) {
    writeFile(QDir(pictures()).filePath(QStringLiteral("1_1_1.png")), QByteArrayLiteral("png"));
    ASSERT_TRUE(copy().ok());
    const QByteArray previous = readBytes(dump());
    ASSERT_TRUE(insertSyntheticCases(m_server, {2, 1, 0}).ok());
    writeFile(QDir(pictures()).filePath(QStringLiteral("2_1_1.png")), QByteArrayLiteral("png"));

    for (const CopyStep failing : {CopyStep::Export, CopyStep::Check, CopyStep::Replace}) {
        SCOPED_TRACE(static_cast<int>(failing));
        const Result<TableCounts> made = copy([failing](CopyStep step) {
            return step == failing ? Status::failure(QStringLiteral("disk full")) : Status::success();
        });
        ASSERT_FALSE(made.ok());
        EXPECT_NE(made.error().indexOf(QStringLiteral("(the previous one is kept): disk full")), -1)
            << made.error().toStdString();
        EXPECT_EQ(readBytes(dump()), previous);
        EXPECT_EQ(files(), (QStringList{QStringLiteral("qo.cvd"), QStringLiteral("qobak.dump")}));
        EXPECT_EQ(filesIn(carried()), QStringList{QStringLiteral("1_1_1.png")});
        QStringList folders = QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        folders.sort();
        EXPECT_EQ(folders, (QStringList{QStringLiteral("SYSTEM"), QStringLiteral("qobak.dump.immagini")}));
    }

    // The dump program failing, or missing.
    for (const char* program : {"/bin/false", "/nonexistent/pg_dump"}) {
        SCOPED_TRACE(program);
        const ScopedEnvironment failing("QOTARN_PG_DUMP", program);
        const Result<TableCounts> made = copy();
        ASSERT_FALSE(made.ok());
        EXPECT_NE(made.error().indexOf(QString::fromLatin1(program)), -1) << made.error().toStdString();
        EXPECT_EQ(readBytes(dump()), previous);
        EXPECT_EQ(files(), (QStringList{QStringLiteral("qo.cvd"), QStringLiteral("qobak.dump")}));
    }
}

TEST_F(ServerReserveCopy, ADumpCutShortOrForeignIsNotReadAsARegistry) {
    ASSERT_TRUE(copy().ok());
    const QByteArray whole = readBytes(dump());
    writeFile(path(QStringLiteral("cut.dump")), whole.left(whole.size() / 2));
    writeFile(path(QStringLiteral("foreign.dump")), QByteArrayLiteral("not a dump at all"));
    for (const char* name : {"cut.dump", "foreign.dump"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readServerDump(path(QString::fromLatin1(name))).ok());
    }
    // The command the administrator is told names the server without its password, and the dump.
    EXPECT_EQ(serverRestoreCommand(QStringLiteral("postgresql://qotarn@db.clinica/registro"), dump()),
              QStringLiteral("pg_restore --clean --if-exists --single-transaction "
                             "--dbname=\"postgresql://qotarn@db.clinica/registro\" \"%1\"")
                  .arg(dump()));
}

} // namespace
