// The registry on a PostgreSQL server.
#include "registry/store/RegistryServer.h"

#include "core/ConfigFile.h"
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/AuditTrail.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// The value of a key of a section of a plain configuration ("[SECTION]" lines, "key=value" lines).
QString sectionValue(const QByteArray& plain, const QString& section, const QString& key) {
    // The first matching key wins, and a section that appears twice is searched in both places. A
    // missing key and an empty value both come back as empty text, so callers cannot tell them
    // apart.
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

// The rows of each table of the registry, by name as the schema spells it; -1 for a table the database lacks (a file
// made before a table that the start-up upgrades add).
Result<QList<qint64>> rowCounts(Database& db, const QStringList& tables) {
    // The result has one entry for each name, in the order of the names, so callers may use one
    // index for both lists. The -1 keeps a missing table apart from an empty one, which counts 0.
    QList<qint64> counts;
    for (const QString& table : tables) {
        if (!db.tableName(table)) {
            counts << -1;
            continue;
        }
        Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        if (count.step() != Statement::Step::Row) {
            return Result<QList<qint64>>::failure(
                QStringLiteral("cannot count the rows of %1: %2").arg(table, statementError(count, db)));
        }
        counts << count.columnInt64(0).value_or(-1);
    }
    return counts;
}

// A libpq URL taken apart as written, never decoded and encoded again: a host given percent-encoded (a Unix socket's
// folder, "%2Fvar%2Frun%2Fpostgresql") or in brackets, several hosts, and every parameter stay exactly as the user
// wrote them, which QUrl would not keep (it drops a host it does not take for one).
struct UrlParts {
    QString scheme;   // "postgresql://"
    QString user;     // percent-encoded as written
    QString password; // percent-encoded as written
    QString place;    // hosts, ports and database, as written
    QStringList parameters;

    static UrlParts parse(const QString& url) {
        UrlParts parts;
        const QString text = url.trimmed();
        const qsizetype afterScheme = text.indexOf(QLatin1String("://"));
        // Text without a scheme goes whole into place, so text() gives it back unchanged but for
        // the trimmed ends.
        if (afterScheme < 0) {
            parts.place = text;
            return parts;
        }
        parts.scheme = text.left(afterScheme + 3);
        QString rest = text.mid(afterScheme + 3);
        // The parameters are cut off first, so that a slash or an at sign inside one of them is
        // not taken for part of the address.
        const qsizetype question = rest.indexOf(u'?');
        if (question >= 0) {
            parts.parameters = rest.mid(question + 1).split(u'&', Qt::SkipEmptyParts);
            rest.truncate(question);
        }
        const qsizetype slash = rest.indexOf(u'/');
        // Only the text before the first slash can hold the user part, so an at sign in the
        // database name stays there. The last one counts: "u:a@b@h/reg" gives the password "a@b"
        // and the host "h".
        const qsizetype at = rest.left(slash < 0 ? rest.size() : slash).lastIndexOf(u'@');
        if (at >= 0) {
            const QString userInfo = rest.left(at);
            const qsizetype colon = userInfo.indexOf(u':');
            parts.user = colon < 0 ? userInfo : userInfo.left(colon);
            parts.password = colon < 0 ? QString() : userInfo.mid(colon + 1);
            rest = rest.mid(at + 1);
        }
        parts.place = rest;
        return parts;
    }

    [[nodiscard]] QString text() const {
        QString url = scheme;
        // An empty password takes its colon with it, and without a user as well the at sign goes
        // too. Clearing the password of "u:p@h/reg" therefore gives "u@h/reg".
        if (!user.isEmpty() || !password.isEmpty()) {
            url += user + (password.isEmpty() ? QString() : u':' + password) + u'@';
        }
        url += place;
        if (!parameters.isEmpty()) {
            url += u'?' + parameters.join(u'&');
        }
        return url;
    }

    [[nodiscard]] bool hasParameter(const QString& key) const {
        return std::any_of(parameters.cbegin(), parameters.cend(), [&key](const QString& parameter) {
            return parameter.section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) == 0;
        });
    }

    void setParameter(const QString& key, const QString& value) {
        // Every earlier value of the key is removed, whatever its case, before the new one goes to
        // the end, so the URL is left with a single value for it. The value is encoded here and
        // must be passed plain; encoding it beforehand would encode it twice.
        parameters.removeIf([&key](const QString& parameter) {
            return parameter.section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) == 0;
        });
        parameters << key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
};

QString percentEncoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

RegistryServerConfig readRegistryServerConfig() {
    const QByteArray plain = readConfiguration().plain;
    const QString section = QString::fromLatin1(kServerSection);
    RegistryServerConfig config;
    // Anything but "server" means the file, including the empty text of a missing key, so a
    // configuration without this section keeps using the file.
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
    // Without a configured mode the URL stays exactly as written. A configured one replaces the
    // URL's own: with "require", "h/reg?sslmode=disable" becomes "h/reg?sslmode=require".
    if (config.sslMode.isEmpty()) {
        return config.url;
    }
    UrlParts url = UrlParts::parse(config.url);
    url.setParameter(QStringLiteral("sslmode"), config.sslMode);
    return url.text();
}

QString registryServerConnection(const RegistryServerConfig& config) {
    UrlParts url = UrlParts::parse(registryServerAddress(config));
    // A configured password replaces the one in the URL; without one the URL's own stays. It is
    // encoded because its signs would otherwise split the URL in the wrong place: "a/b@c" has to
    // travel as "a%2Fb%40c", which serverAccess decodes again.
    if (!config.encipheredPassword.isEmpty()) {
        url.password = percentEncoded(DecifraTesto(config.encipheredPassword));
    }
    return url.text();
}

std::optional<ServerAccess> serverAccess(const QString& connection) {
    if (!Database::isServerUrl(connection)) {
        return std::nullopt;
    }
    UrlParts url = UrlParts::parse(connection);
    // The password is taken and decoded before the next line clears it, and the address is put
    // together only after that, so the user part of the address is written without it.
    ServerAccess access{QString(), QUrl::fromPercentEncoding(url.password.toUtf8())};
    url.password.clear();
    access.address = url.text();
    return access;
}

QString serverDisplayName(const QString& url) {
    const UrlParts parts = UrlParts::parse(url);
    // Only the place is shown, so the user part and the parameters stay out of the name. Decoding
    // makes a socket folder readable: "%2Frun%2Fpg/reg" is shown as "server /run/pg/reg".
    return QStringLiteral("server ") + QUrl::fromPercentEncoding(parts.place.toUtf8());
}

Status openRegistryServer(const RegistryServerConfig& config, Database& db) {
    if (config.url.isEmpty()) {
        return Status::failure(QStringLiteral("no registry server is configured"));
    }
    // The password goes to openServer beside the address instead of inside it, so it needs no
    // encoding here, unlike in registryServerConnection.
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
    // Names in a GRANT cannot be bound as parameters, so the schema, the role and the tables are
    // quoted into the text.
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
        // Views can only be read. The audit table takes new rows but grants neither UPDATE nor
        // DELETE, so these grants let the role add to the trail without altering what it holds.
        // Other tables get all four rights.
        QString rights = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
        if (tables.columnText(1).value_or(QString()) == QLatin1String("VIEW")) {
            rights = QStringLiteral("SELECT");
        } else if (name == QLatin1String(kAuditTable)) {
            rights = QStringLiteral("SELECT, INSERT");
        }
        grants << QStringLiteral("GRANT %1 ON %2 TO %3").arg(rights, table, grantee);
    }
    // The list began with the schema's own grant, so a size of 1 means that the loop found no
    // table. The grant on sequences must be added after this test, or the count would no longer
    // show it.
    if (grants.size() == 1) {
        return Granted::failure(QStringLiteral("the server database holds no registry tables to grant"));
    }
    // New rows take their IDs from sequences, and a right to insert into the table does not cover
    // those.
    grants
        << QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schemaName, grantee);
    // The grants are made together: the first that fails returns before the commit. The list
    // handed back holds the statements as they were run, which is the form revokeProgramRole
    // reads.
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

Status revokeProgramRole(Database& db, const QStringList& grants) {
    // Each grant is turned into its opposite: "GRANT USAGE ON SCHEMA s TO app" becomes "REVOKE
    // USAGE ON SCHEMA s FROM app". The first group is greedy, so the split falls at the last " TO
    // " and one inside a table's name stays with the table. A change to the wording in
    // grantProgramRole must be matched here.
    static const QRegularExpression grant(QStringLiteral("^GRANT (.*) TO (\\S+)$"));
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    for (const QString& made : grants) {
        const QRegularExpressionMatch match = grant.match(made);
        if (match.hasMatch() &&
            !db.exec(QStringLiteral("REVOKE %1 FROM %2").arg(match.captured(1), match.captured(2)))) {
            return Status::failure(db.lastError());
        }
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

QString serverUrlForRole(const QString& url, const QString& role) {
    UrlParts parts = UrlParts::parse(url);
    // libpq lets a user parameter override the user before the at sign, so a URL that names its
    // user that way has to be changed there; a new name in front would have no effect.
    if (parts.hasParameter(QStringLiteral("user"))) {
        parts.setParameter(QStringLiteral("user"), role);
    } else {
        // The password written beside the former user belongs to that user and goes with the name.
        // The role is encoded, so "a@b" becomes "a%40b" and does not end the user part early.
        parts.user = percentEncoded(role);
        parts.password.clear();
    }
    return parts.text();
}

Status copyRegistry(Database& from, Database& to) {
    const QStringList tables = registryTableNames();
    // The source's counts are used twice: a -1 marks a table to pass over, and the others are what
    // the target must hold at the end. Rows added to the source in the meantime would make that
    // comparison fail.
    const Result<QList<qint64>> source = rowCounts(from, tables);
    if (!source) {
        return source.status();
    }
    // The transaction is opened before the lock because the server ties this kind of lock to it
    // and releases it when the transaction ends, whether by commit or by rollback.
    Transaction transaction(to);
    if (!transaction.isActive()) {
        return Status::failure(to.lastError());
    }
    if (to.engine() == Database::Engine::Server) {
        // Two copies into one server registry would clash on every row's ID: the second is refused plainly.
        Statement copying =
            to.prepare(QStringLiteral("SELECT CASE WHEN pg_try_advisory_xact_lock(?1) THEN 1 ELSE 0 END"));
        // The lock is tried, not waited for, so a second copy gets its answer at once. The CASE
        // turns the server's boolean into a number that columnInt can read.
        if (!copying.isValid() || !copying.bindInt(1, kRegistryCopyKey) || copying.step() != Statement::Step::Row) {
            return Status::failure(statementError(copying, to));
        }
        if (copying.columnInt(0).value_or(0) != 1) {
            return Status::failure(
                QStringLiteral("another copy into this server registry is running; nothing was copied"));
        }
    }
    // The target is counted after the lock is held; counted earlier, it could look empty while
    // another copy was about to fill it.
    const Result<QList<qint64>> held = rowCounts(to, tables);
    if (!held) {
        return held.status();
    }
    // All tables are examined before the first row is copied. The target needs each table of the
    // schema, even one the source lacks.
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString& table = tables.at(i);
        if (held->at(i) < 0) {
            return Status::failure(QStringLiteral("the target lacks the table %1").arg(table));
        }
        // The factory weights of a new registry give way to the copied ones; anything else there would mix two
        // registries (two trails among them).
        if (table.compare(QLatin1String("PesiIndicatori"), Qt::CaseInsensitive) == 0) {
            if (!to.exec(QStringLiteral("DELETE FROM %1").arg(table))) {
                return Status::failure(to.lastError());
            }
        } else if (held->at(i) != 0) {
            return Status::failure(QStringLiteral("the target registry is not empty: %1 holds rows").arg(table));
        }
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString& table = tables.at(i);
        if (source->at(i) < 0) {
            continue; // the source was made before this table: the copy has it empty, as an upgrade would make it
        }
        const QStringList columns = to.columnNames(table).value_or(QStringList());
        // Only the columns both sides have: an older file may lack a later column. IDs travel with their rows, so
        // that the trail keeps its order and names the rows it names.
        const QStringList sourceColumns = from.columnNames(table).value_or(QStringList());
        // The columns are matched without regard to case and written as the target spells them.
        // With ID, Nome, Note in the target and id, nome in the source, the list is ID, Nome and
        // the marks are ?1, ?2; Note is left out and gets its default.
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
            // Parameters count from 1 and result columns from 0; both follow the order of shared,
            // which built the two statements.
            for (int c = 0; c < shared.size(); ++c) {
                if (!write.bind(c + 1, read.value(c))) {
                    return Status::failure(QStringLiteral("cannot copy %1: %2").arg(table, write.errorText()));
                }
            }
            if (!write.run() || !write.reset()) {
                return Status::failure(QStringLiteral("cannot copy %1: %2").arg(table, write.errorText()));
            }
        }
        // Rows inserted with their own IDs do not move the table's sequence, so the next new row
        // would clash with a copied one. With false as the last argument the value set is the next
        // one given: a highest ID of 41 gives 42, and an empty table starts at 1.
        if (to.engine() == Database::Engine::Server &&
            !to.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'ID'), "
                                    "(SELECT COALESCE(max(ID), 0) + 1 FROM %2), false)")
                         .arg(Database::quoteIdentifier(table), table))) {
            return Status::failure(to.lastError());
        }
    }
    // The recount runs inside the transaction, so a difference still stops the copy before the
    // commit. A table the source lacks is expected to hold 0 rows, its -1 being raised to 0.
    const Result<QList<qint64>> copied = rowCounts(to, tables);
    if (!copied) {
        return copied.status();
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const qint64 expected = std::max<qint64>(source->at(i), 0);
        if (copied->at(i) != expected) {
            return Status::failure(QStringLiteral("the copy of %1 holds %2 rows instead of %3; nothing was copied")
                                       .arg(tables.at(i))
                                       .arg(copied->at(i))
                                       .arg(expected));
        }
    }
    if (!transaction.commit()) {
        return Status::failure(to.lastError());
    }
    // PostgreSQL refuses VACUUM inside a transaction, so this follows the commit. The results are
    // ignored because the rows are already stored and the copy has succeeded either way.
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
