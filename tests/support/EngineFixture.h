// Tests that run on both engines of the database layer: the registry file (always) and a database of the test
// server (when QOTARN_TEST_PG gives one, as ./setup.sh test does; skipped with a message otherwise). Each test gets a
// fresh database of its own: a file in a temporary folder, or a schema of its own on the server, dropped afterwards.
//
//     class MyTest : public EngineTest {};
//     TEST_P(MyTest, Something) { Database db; ASSERT_TRUE(openRegistry(db)); ... }
//     QO_ON_BOTH_ENGINES(MyTest);
#pragma once

#include "db/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The test server's libpq address from QOTARN_TEST_PG; empty when it is not set.
[[nodiscard]] QString testServerAddress();

// A schema of its own on the test server, dropped with everything in it at the end.
class ServerSchema {
public:
    ServerSchema();
    ~ServerSchema();
    ServerSchema(const ServerSchema&) = delete;
    ServerSchema& operator=(const ServerSchema&) = delete;

    [[nodiscard]] const QString& error() const { return m_error; }
    // The address of the server with this schema first on the search path.
    [[nodiscard]] QString address() const;
    // The same as a postgresql:// URL (the form the configuration keeps).
    [[nodiscard]] QString url() const;
    // The same URL with the user, the host (a socket's folder percent-encoded) and the port in its authority, as an
    // administrator writes it: "postgresql://user@%2Ftmp%2Fsocket:5432/db?options=...".
    [[nodiscard]] QString urlWithHostInAuthority() const;
    [[nodiscard]] const QString& name() const { return m_name; }

private:
    QString m_name;
    QString m_error;
};

class EngineTest : public ::testing::TestWithParam<Database::Engine> {
protected:
    void SetUp() override;

    [[nodiscard]] bool onServer() const { return GetParam() == Database::Engine::Server; }
    // Opens the test's database, empty: a new file (created on first use) or the test's schema.
    [[nodiscard]] ::testing::AssertionResult openEmpty(Database& db);
    // The same with the registry's schema made in it on first use (a later call opens it again).
    [[nodiscard]] ::testing::AssertionResult openRegistry(Database& db);
    // The connection string of the test's database (the file's with its password, or the server's address).
    [[nodiscard]] QString connectionString() const;
    // A failure injected into the next writes of `db`: the first `allowed` changes of the table by `event`
    // ("INSERT", "UPDATE", "UPDATE OF <column>", "DELETE") go through, the one after fails with `message` (a trigger
    // on either engine, with a table "seen" counting the changes). clearFault removes both.
    [[nodiscard]] ::testing::AssertionResult injectFault(Database& db, const QString& event, const QString& table,
                                                         int allowed = 0,
                                                         const QString& message = QStringLiteral("disk failure"));
    [[nodiscard]] ::testing::AssertionResult clearFault(Database& db, const QString& table);

    QTemporaryDir m_dir;
    std::optional<ServerSchema> m_schema;
    bool m_registryMade = false;
};

[[nodiscard]] std::string engineName(const ::testing::TestParamInfo<Database::Engine>& info);

// Skips the test, saying why, when no test server is given.
#define QO_SKIP_WITHOUT_TEST_SERVER()                                                                                  \
    if (testServerAddress().isEmpty())                                                                                 \
    GTEST_SKIP() << "no test server: set QOTARN_TEST_PG to a PostgreSQL 15 address (./setup.sh test starts one)"

#define QO_ON_BOTH_ENGINES(Suite)                                                                                      \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Database::Engine::File, Database::Engine::Server),      \
                             engineName)
