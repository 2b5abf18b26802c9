// The registry on a PostgreSQL server.
#include "registry/store/RegistryServer.h"

#include "core/ConfigFile.h"
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/AuditTrail.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// The value of a key of a section of a plain configuration ("[SECTION]" lines, "key=value" lines).
QString sectionValue(const QByteArray& plain, const QString& section, const QString& key) {
    bool inSection = false;
    for (const QString& raw : QString::fromUtf8(plain).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inSection && equals > 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            return line.mid(equals + 1).trimmed();
        }
    }
    return {};
}

// Counts of every registry table.
Result<QList<qint64>> rowCounts(Database& db) {
    QList<qint64> counts;
    for (const QString& table : registryTableNames()) {
        Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        if (count.step() != Statement::Step::Row) {
            return Result<QList<qint64>>::failure(
                QStringLiteral("cannot count the rows of %1: %2").arg(table, count.errorText()));
        }
        counts << count.columnInt64(0).value_or(-1);
    }
    return counts;
}

} // namespace

RegistryServerConfig readRegistryServerConfig() {
    const QByteArray plain = readConfiguration().plain;
    const QString section = QString::fromLatin1(kServerSection);
    RegistryServerConfig config;
    config.serverEngine = sectionValue(plain, section, QString::fromLatin1(kKeyEngine))
                              .compare(QLatin1String("server"), Qt::CaseInsensitive) == 0;
    config.url = sectionValue(plain, section, QString::fromLatin1(kKeyServerUrl));
    config.sslMode = sectionValue(plain, section, QString::fromLatin1(kKeySslMode));
    config.encipheredPassword = sectionValue(plain, section, QString::fromLatin1(kKeyServerPassword));
    return config;
}

Status writeRegistryServerConfig(const RegistryServerConfig& config) {
    const QString file = ConfigSource();
    const QString section = QString::fromLatin1(kServerSection);
    const bool written =
        WriteConfigValue(file, section, QString::fromLatin1(kKeyEngine),
                         config.serverEngine ? QStringLiteral("server") : QStringLiteral("file")) &&
        WriteConfigValue(file, section, QString::fromLatin1(kKeyServerUrl), config.url) &&
        WriteConfigValue(file, section, QString::fromLatin1(kKeySslMode), config.sslMode) &&
        WriteConfigValue(file, section, QString::fromLatin1(kKeyServerPassword), config.encipheredPassword);
    return written ? Status::success() : Status::failure(QStringLiteral("cannot write the configuration %1").arg(file));
}

QString registryServerAddress(const RegistryServerConfig& config) {
    if (config.sslMode.isEmpty()) {
        return config.url;
    }
    QUrl url(config.url);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("sslmode"));
    query.addQueryItem(QStringLiteral("sslmode"), config.sslMode);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString registryServerConnection(const RegistryServerConfig& config) {
    QUrl url(registryServerAddress(config));
    if (!config.encipheredPassword.isEmpty()) {
        url.setPassword(DecifraTesto(config.encipheredPassword));
    }
    return url.toString(QUrl::FullyEncoded);
}

std::optional<ServerAccess> serverAccess(const QString& connection) {
    if (!Database::isServerUrl(connection)) {
        return std::nullopt;
    }
    QUrl url(connection.trimmed());
    ServerAccess access{QString(), url.password()};
    url.setPassword(QString());
    access.address = url.toString(QUrl::FullyEncoded);
    return access;
}

Status openRegistryServer(const RegistryServerConfig& config, Database& db) {
    if (config.url.isEmpty()) {
        return Status::failure(QStringLiteral("no registry server is configured"));
    }
    const QString password = config.encipheredPassword.isEmpty() ? QString() : DecifraTesto(config.encipheredPassword);
    if (!db.openServer(registryServerAddress(config), password)) {
        return Status::failure(db.lastError());
    }
    return Status::success();
}

Result<QStringList> grantProgramRole(Database& db, const QString& role) {
    using Granted = Result<QStringList>;
    if (db.engine() != Database::Engine::Server) {
        return Granted::failure(QStringLiteral("grants are made on a registry server only"));
    }
    if (role.trimmed().isEmpty()) {
        return Granted::failure(QStringLiteral("no role to grant the registry to"));
    }
    Statement schema = db.prepare(QStringLiteral("SELECT current_schema()"));
    if (schema.step() != Statement::Step::Row) {
        return Granted::failure(statementError(schema, db));
    }
    const QString schemaName = Database::quoteIdentifier(schema.columnText(0).value_or(QString()));
    const QString grantee = Database::quoteIdentifier(role);
    QStringList grants{QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schemaName, grantee)};
    Statement tables = db.prepare(QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                                                 "WHERE table_schema = current_schema() ORDER BY table_name"));
    for (;;) {
        const Statement::Step step = tables.step();
        if (step == Statement::Step::Done) {
            break;
        }
        if (step == Statement::Step::Error) {
            return Granted::failure(statementError(tables, db));
        }
        const QString name = tables.columnText(0).value_or(QString());
        const QString table = schemaName + u'.' + Database::quoteIdentifier(name);
        QString rights = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
        if (tables.columnText(1).value_or(QString()) == QLatin1String("VIEW")) {
            rights = QStringLiteral("SELECT");
        } else if (name == QLatin1String(kAuditTable)) {
            rights = QStringLiteral("SELECT, INSERT");
        }
        grants << QStringLiteral("GRANT %1 ON %2 TO %3").arg(rights, table, grantee);
    }
    if (grants.size() == 1) {
        return Granted::failure(QStringLiteral("the server database holds no registry tables to grant"));
    }
    grants
        << QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schemaName, grantee);
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Granted::failure(db.lastError());
    }
    for (const QString& grant : grants) {
        if (!db.exec(grant)) {
            return Granted::failure(db.lastError());
        }
    }
    if (!transaction.commit()) {
        return Granted::failure(db.lastError());
    }
    return grants;
}

QString serverUrlForRole(const QString& url, const QString& role) {
    QUrl parsed(url);
    QUrlQuery query(parsed);
    if (query.hasQueryItem(QStringLiteral("user"))) {
        query.removeAllQueryItems(QStringLiteral("user"));
        query.addQueryItem(QStringLiteral("user"), role);
        parsed.setQuery(query);
    } else {
        parsed.setUserName(role);
    }
    return parsed.toString(QUrl::FullyEncoded);
}

Status copyRegistry(Database& from, Database& to) {
    const Result<QList<qint64>> source = rowCounts(from);
    if (!source) {
        return source.status();
    }
    Transaction transaction(to);
    if (!transaction.isActive()) {
        return Status::failure(to.lastError());
    }
    const QStringList tables = registryTableNames();
    for (const QString& table : tables) {
        const QStringList columns = to.columnNames(table).value_or(QStringList());
        if (columns.isEmpty()) {
            return Status::failure(QStringLiteral("the target lacks the table %1").arg(table));
        }
        if (table == QLatin1String("Pazienti") || table == QLatin1String("Tracciati")) {
            Statement held = to.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
            if (held.step() != Statement::Step::Row || held.columnInt64(0).value_or(1) != 0) {
                return Status::failure(QStringLiteral("the target registry is not empty: %1 holds rows").arg(table));
            }
        } else if (!to.exec(QStringLiteral("DELETE FROM %1").arg(table))) {
            return Status::failure(to.lastError());
        }
        // Only the columns both sides have: an older file may lack a later column.
        const QStringList sourceColumns = from.columnNames(table).value_or(QStringList());
        QStringList shared;
        QStringList marks;
        for (const QString& column : columns) {
            for (const QString& other : sourceColumns) {
                if (other.compare(column, Qt::CaseInsensitive) == 0) {
                    shared << Database::quoteIdentifier(column);
                    marks << QStringLiteral("?%1").arg(shared.size());
                }
            }
        }
        const QString list = shared.join(QStringLiteral(", "));
        Statement read = from.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(list, table));
        Statement write = to.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, marks.join(QStringLiteral(", "))));
        if (!read.isValid() || !write.isValid()) {
            return Status::failure(QStringLiteral("cannot copy %1: %2").arg(table, from.lastError() + to.lastError()));
        }
        for (;;) {
            const Statement::Step step = read.step();
            if (step == Statement::Step::Done) {
                break;
            }
            if (step == Statement::Step::Error) {
                return Status::failure(QStringLiteral("cannot read %1: %2").arg(table, read.errorText()));
            }
            for (int i = 0; i < shared.size(); ++i) {
                if (!write.bind(i + 1, read.value(i))) {
                    return Status::failure(QStringLiteral("cannot copy %1: %2").arg(table, write.errorText()));
                }
            }
            if (!write.run() || !write.reset()) {
                return Status::failure(QStringLiteral("cannot copy %1: %2").arg(table, write.errorText()));
            }
        }
        if (to.engine() == Database::Engine::Server &&
            !to.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'ID'), "
                                    "(SELECT COALESCE(max(ID), 0) + 1 FROM %2), false)")
                         .arg(Database::quoteIdentifier(table), table))) {
            return Status::failure(to.lastError());
        }
    }
    const Result<QList<qint64>> copied = rowCounts(to);
    if (!copied) {
        return copied.status();
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (copied->at(i) != source->at(i)) {
            return Status::failure(QStringLiteral("the copy of %1 holds %2 rows instead of %3; nothing was copied")
                                       .arg(tables.at(i))
                                       .arg(copied->at(i))
                                       .arg(source->at(i)));
        }
    }
    if (!transaction.commit()) {
        return Status::failure(to.lastError());
    }
    if (to.engine() == Database::Engine::Server) {
        // A server reads freshly loaded rows slowly until it has visited them once: VACUUM marks their pages
        // visible to all (so that counting a table reads its index alone) and ANALYZE gives the planner their
        // statistics. Only the tables' owner may; anyone else leaves it to the server's own autovacuum.
        for (const QString& table : tables) {
            static_cast<void>(to.exec(QStringLiteral("VACUUM (ANALYZE) %1").arg(table)));
        }
    }
    return Status::success();
}
