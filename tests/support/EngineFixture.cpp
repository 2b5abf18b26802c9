// Tests on both engines of the database layer.
#include "support/EngineFixture.h"

#include "db/ConnectionString.h"
#include "registry/store/RegistrySchema.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QMap>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Gives each test a database of its own on either engine and can make its writes fail on demand.
// On the server this is a randomly named schema, selected by a search path added to the server's
// address; otherwise it is one file in the temporary folder. SetUp must run before the open
// methods, and openRegistry builds the tables once, then opens through openEmpty.
const QString kFilePassword = QStringLiteral("plumbata");

// One statement on the test server, outside any test schema.
QString runOnServer(const QString& sql) {
    Database admin;
    if (!admin.openServer(testServerAddress())) {
        return admin.lastError();
    }
    return admin.exec(sql) ? QString() : admin.lastError();
}

} // namespace

QString testServerAddress() {
    return qEnvironmentVariable("QOTARN_TEST_PG");
}

ServerSchema::ServerSchema() {
    // Process id plus a random number in base 36, such as t_4242_1z9k, keeps parallel runs apart.
    // Digits and lower-case letters let the name go unquoted into SQL and the search path.
    m_name = QStringLiteral("t_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate64(), 0, 36);
    m_error = runOnServer(QStringLiteral("CREATE SCHEMA %1").arg(m_name));
}

ServerSchema::~ServerSchema() {
    (void)runOnServer(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_name));
}

QString ServerSchema::address() const {
    return testServerAddress() + QStringLiteral(" options='-csearch_path=%1'").arg(m_name);
}

QString ServerSchema::url() const {
    QUrlQuery query;
    QString database;
    // Reads the address as space-separated key=value entries, so no value may contain a space.
    // With "host=/tmp/s dbname=qo", qo becomes the URL's path and the host stays a query item.
    for (const QString& entry : testServerAddress().split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        if (entry.left(equals) == QLatin1String("dbname")) {
            database = entry.mid(equals + 1);
        } else {
            query.addQueryItem(entry.left(equals), entry.mid(equals + 1));
        }
    }
    query.addQueryItem(QStringLiteral("options"), QStringLiteral("-csearch_path=") + m_name);
    QUrl url(QStringLiteral("postgresql:///") + database);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString ServerSchema::urlWithHostInAuthority() const {
    QMap<QString, QString> parts;
    for (const QString& entry : testServerAddress().split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        parts.insert(entry.left(equals), entry.mid(equals + 1));
    }
    // Encodes slashes too: a socket folder /tmp/s becomes %2Ftmp%2Fs, which would otherwise end
    // the authority at its first slash.
    const auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QString url = QStringLiteral("postgresql://");
    if (parts.contains(QStringLiteral("user"))) {
        url += encoded(parts.value(QStringLiteral("user"))) + u'@';
    }
    url += encoded(parts.value(QStringLiteral("host")));
    if (parts.contains(QStringLiteral("port"))) {
        url += u':' + parts.value(QStringLiteral("port"));
    }
    return url + u'/' + encoded(parts.value(QStringLiteral("dbname"))) + QStringLiteral("?options=") +
           encoded(QStringLiteral("-csearch_path=") + m_name);
}

void EngineTest::SetUp() {
    if (onServer()) {
        // Returns from SetUp when it skips, leaving m_schema empty; a derived SetUp has to check
        // IsSkipped before it opens anything.
        QO_SKIP_WITHOUT_TEST_SERVER();
        // The schema lives as long as the fixture. A Database member of a derived fixture is
        // destroyed first, so its connection is gone before the schema is dropped.
        m_schema.emplace();
        ASSERT_TRUE(m_schema->error().isEmpty()) << m_schema->error().toStdString();
    }
    ASSERT_TRUE(m_dir.isValid());
}

QString EngineTest::connectionString() const {
    return onServer() ? m_schema->address()
                      : makeConnectionString(m_dir.filePath(QStringLiteral("t.cvd")), kFilePassword);
}

::testing::AssertionResult EngineTest::openEmpty(Database& db) {
    const bool opened = onServer() ? db.openServer(m_schema->address())
                                   : db.open(m_dir.filePath(QStringLiteral("t.cvd")), kFilePassword,
                                             Database::OpenMode::CreateIfMissing);
    if (!opened) {
        return ::testing::AssertionFailure() << db.lastError().toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult EngineTest::openRegistry(Database& db) {
    // The flag is set only after the schema was made, so a second call just reopens the database
    // and keeps its rows.
    if (!m_registryMade) {
        if (onServer()) {
            Database maker;
            if (!maker.openServer(m_schema->address())) {
                return ::testing::AssertionFailure() << maker.lastError().toStdString();
            }
            if (Status made = createRegistrySchemaOnServer(maker); !made) {
                return ::testing::AssertionFailure() << made.error().toStdString();
            }
        } else if (Status made = createRegistryDatabase(m_dir.filePath(QStringLiteral("t.cvd")), kFilePassword);
                   !made) {
            return ::testing::AssertionFailure() << made.error().toStdString();
        }
        m_registryMade = true;
    }
    return openEmpty(db);
}

// Becomes the last part of the test's name, where gtest accepts only letters, digits and
// underscores.
std::string engineName(const ::testing::TestParamInfo<Database::Engine>& info) {
    return info.param == Database::Engine::File ? "File" : "Server";
}

::testing::AssertionResult EngineTest::injectFault(Database& db, const QString& event, const QString& table,
                                                   int allowed, const QString& message) {
    // The trigger adds a row to seen before each change and fails once the count exceeds the
    // allowance: with allowed = 2, counts 1 and 2 pass and 3 fails. The failed statement's own
    // rows in seen are undone with it, so trying again fails too, until clearFault.
    QStringList statements;
    if (onServer()) {
        // The function's body is a string of the statement (quotes doubled): it reaches the server untouched.
        statements << QStringLiteral("CREATE TABLE seen (n INTEGER)")
                   << QStringLiteral("CREATE OR REPLACE FUNCTION fail_later() RETURNS trigger LANGUAGE plpgsql AS "
                                     "'BEGIN INSERT INTO seen VALUES (1); IF (SELECT count(*) FROM seen) > %1 THEN "
                                     "RAISE EXCEPTION ''%2''; END IF; IF TG_OP = ''DELETE'' THEN RETURN OLD; END IF; "
                                     "RETURN NEW; END'")
                          .arg(allowed)
                          .arg(message)
                   << QStringLiteral("CREATE TRIGGER fail_later BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION "
                                     "fail_later()")
                          .arg(event, table);
    } else {
        // Temporary objects belong to this connection, so other connections to the file are
        // unaffected; the server's trigger acts on every connection that writes to the table.
        statements << QStringLiteral("CREATE TEMP TABLE seen (n INTEGER)")
                   << QStringLiteral("CREATE TEMP TRIGGER fail_later BEFORE %1 ON %2 BEGIN INSERT INTO seen VALUES "
                                     "(1); SELECT RAISE(ABORT, '%3') WHERE (SELECT count(*) FROM seen) > %4; END")
                          .arg(event, table, message)
                          .arg(allowed);
    }
    for (const QString& statement : statements) {
        if (!db.exec(statement)) {
            return ::testing::AssertionFailure() << db.lastError().toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult EngineTest::clearFault(Database& db, const QString& table) {
    // The trigger goes before the table it writes to, or a change in between would fail on the
    // missing table. On the server the function stays behind, which is why injectFault uses CREATE
    // OR REPLACE.
    const QString trigger = onServer() ? QStringLiteral("DROP TRIGGER fail_later ON %1").arg(table)
                                       : QStringLiteral("DROP TRIGGER fail_later");
    for (const QString& statement : {trigger, QStringLiteral("DROP TABLE seen")}) {
        if (!db.exec(statement)) {
            return ::testing::AssertionFailure() << db.lastError().toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}
