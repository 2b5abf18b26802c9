// Turning the program's SQL into the server's dialect.
#include "db/ServerSql.h"

#include <QSet>
#include <vector>

namespace {

// Rewrites SQL written for the file engine into the server's dialect without a full parse: the
// text is cut into tokens, and each is copied, replaced or dropped by its kind and its near
// neighbours. Names found in CREATE and ALTER texts go into a ServerNames, which the translation
// then reads, so a text's definitions must be collected before it is translated. Known names come
// out quoted in their first recorded spelling, because the server folds unquoted names to lower
// case. The prelude creates the collation and the catalogue view on the server that such texts can
// refer to.
enum class Kind { Word, Quoted, String, Param, Punct, Space };

// For Quoted the text is the bare name without its marks; String and Param keep the source text
// with quotes or prefix. Blanks and comments of any length become a single space.
struct Token {
    Kind kind;
    QString text;
};

// The letter test is Unicode, so accented letters belong to a word.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Cuts the text from left to right; each branch moves i forward by at least one character, so the
// loop ends on any input. An unclosed quote or block comment runs to the end of the text instead
// of failing.
std::vector<Token> tokenize(const QString& sql) {
    std::vector<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace()) {
                ++i;
            }
            tokens.push_back({Kind::Space, QStringLiteral(" ")});
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n') {
                ++i;
            }
            tokens.push_back({Kind::Space, QStringLiteral(" ")});
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            tokens.push_back({Kind::Space, QStringLiteral(" ")});
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // A bracketed name closes with the other bracket; the remaining marks close with
            // themselves.
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            QString inner;
            while (i < n) {
                if (sql.at(i) == close) {
                    // A doubled mark stands for one mark inside the text: "a""b" gives the name
                    // a"b. Brackets have no such escape, so the first ] ends the name.
                    if (close != u']' && i + 1 < n && sql.at(i + 1) == close) {
                        inner += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                inner += sql.at(i++);
            }
            // A string keeps its source form, doubled quotes included, so it can be copied to the
            // output unchanged. The three quoting styles for names all become Quoted.
            tokens.push_back(c == u'\'' ? Token{Kind::String, sql.mid(start, i - start)} : Token{Kind::Quoted, inner});
        } else if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            // The server's own cast, in text written for the server.
            i += 2;
            // Taken as one token before parameters are tried, so that x::text is not read as a
            // parameter named :text.
            tokens.push_back({Kind::Punct, QStringLiteral("::")});
        } else if (c == u'?' || ((c == u':' || c == u'@' || c == u'$') && i + 1 < n &&
                                 (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_'))) {
            ++i;
            while (i < n && isWordChar(sql.at(i))) {
                ++i;
            }
            // The prefix stays in the text: it tells ?1 from :name later and becomes part of the
            // reported parameter name.
            tokens.push_back({Kind::Param, sql.mid(start, i - start)});
        } else if (isWordChar(c)) {
            // A dot is taken in only when the word began with a digit: 1.5 is one token, while
            // t.ID is three, so that table and column are each looked up.
            while (i < n && (isWordChar(sql.at(i)) || (c.isDigit() && sql.at(i) == u'.'))) {
                ++i;
            }
            tokens.push_back({Kind::Word, sql.mid(start, i - start)});
        } else {
            ++i;
            tokens.push_back({Kind::Punct, QString(c)});
        }
    }
    return tokens;
}

// Words that stay words even where a column carries the same name.
const QSet<QString>& keywords() {
    // Entries must be lower case, since the lookup passes a lower-cased word.
    static const QSet<QString> words = {
        QStringLiteral("all"),      QStringLiteral("and"),      QStringLiteral("as"),      QStringLiteral("asc"),
        QStringLiteral("begin"),    QStringLiteral("between"),  QStringLiteral("by"),      QStringLiteral("case"),
        QStringLiteral("collate"),  QStringLiteral("commit"),   QStringLiteral("create"),  QStringLiteral("delete"),
        QStringLiteral("desc"),     QStringLiteral("distinct"), QStringLiteral("drop"),    QStringLiteral("else"),
        QStringLiteral("end"),      QStringLiteral("exists"),   QStringLiteral("from"),    QStringLiteral("group"),
        QStringLiteral("having"),   QStringLiteral("in"),       QStringLiteral("index"),   QStringLiteral("insert"),
        QStringLiteral("into"),     QStringLiteral("is"),       QStringLiteral("join"),    QStringLiteral("key"),
        QStringLiteral("left"),     QStringLiteral("like"),     QStringLiteral("limit"),   QStringLiteral("not"),
        QStringLiteral("null"),     QStringLiteral("offset"),   QStringLiteral("on"),      QStringLiteral("or"),
        QStringLiteral("order"),    QStringLiteral("primary"),  QStringLiteral("select"),  QStringLiteral("set"),
        QStringLiteral("table"),    QStringLiteral("then"),     QStringLiteral("union"),   QStringLiteral("unique"),
        QStringLiteral("update"),   QStringLiteral("values"),   QStringLiteral("when"),    QStringLiteral("where"),
        QStringLiteral("rollback"), QStringLiteral("text"),     QStringLiteral("integer"), QStringLiteral("real"),
        QStringLiteral("blob"),     QStringLiteral("default"),  QStringLiteral("check"),   QStringLiteral("cast"),
    };
    return words;
}

// Doubles inner quotes, so a"b becomes "a""b". The result is never empty, which lets an empty
// string mean an unknown name in the translation.
QString quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}

// Quoted tokens never match, so a column written as "order" is not taken for the keyword.
bool is(const Token& token, const char* word) {
    return token.kind == Kind::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Index of the next token that is not blank, from i on; tokens.size() when none is left.
size_t nextSolid(const std::vector<Token>& tokens, size_t i) {
    while (i < tokens.size() && tokens[i].kind == Kind::Space) {
        ++i;
    }
    return i;
}

QString nameOf(const Token& token) {
    return token.kind == Kind::Quoted ? token.text : token.text;
}

// The first spelling wins: once IdCliente is recorded, a later IDCLIENTE changes nothing, and both
// come out as "IdCliente".
void addName(ServerNames& names, const QString& name) {
    const QString key = name.toLower();
    if (!names.spelling.contains(key)) {
        names.spelling.insert(key, name);
    }
}

// After "IF NOT EXISTS" when it is there.
size_t skipIfNotExists(const std::vector<Token>& tokens, size_t i) {
    if (i < tokens.size() && is(tokens[i], "if")) {
        i = nextSolid(tokens, i + 1); // NOT
        i = nextSolid(tokens, i + 1); // EXISTS
        i = nextSolid(tokens, i + 1);
    }
    return i;
}

} // namespace

// Adds to names and removes nothing, so it can be called for one text after another. TABLE is
// matched wherever it stands, so the table of an ALTER TABLE is recorded as well.
void collectDefinedNames(const QString& sql, ServerNames& names) {
    const std::vector<Token> tokens = tokenize(sql);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (is(tokens[i], "table") || is(tokens[i], "index")) {
            const bool table = is(tokens[i], "table");
            size_t at = skipIfNotExists(tokens, nextSolid(tokens, i + 1));
            if (at >= tokens.size() || (tokens[at].kind != Kind::Word && tokens[at].kind != Kind::Quoted)) {
                continue;
            }
            const QString name = nameOf(tokens[at]);
            addName(names, name);
            at = nextSolid(tokens, at + 1);
            // An index gives just its name, and a table without a column list, as in ALTER TABLE,
            // has no columns to read here.
            if (!table || at >= tokens.size() || tokens[at].text != u'(') {
                continue;
            }
            // The first word of each item of the column list is a column, unless it starts a table constraint.
            int depth = 0;
            // Items are told apart by commas at depth 1. In (ID INTEGER, Price DECIMAL(10,2)) the
            // comma between 10 and 2 is at depth 2, so the names taken are ID and Price.
            bool itemStart = true;
            bool hasId = false;
            for (size_t j = at; j < tokens.size(); ++j) {
                const Token& token = tokens[j];
                if (token.kind == Kind::Punct && token.text == u'(') {
                    ++depth;
                    continue;
                }
                if (token.kind == Kind::Punct && token.text == u')') {
                    if (--depth == 0) {
                        break;
                    }
                    continue;
                }
                if (depth == 1 && token.kind == Kind::Punct && token.text == u',') {
                    itemStart = true;
                    continue;
                }
                if (depth == 1 && itemStart && (token.kind == Kind::Word || token.kind == Kind::Quoted)) {
                    // Cleared before the constraint test, so that the words after PRIMARY or
                    // FOREIGN are not taken for a column either.
                    itemStart = false;
                    // The test is for bare words; a column quoted as "check" is still recorded.
                    if (token.kind == Kind::Word &&
                        (is(token, "primary") || is(token, "unique") || is(token, "check") || is(token, "foreign") ||
                         is(token, "constraint"))) {
                        continue;
                    }
                    addName(names, nameOf(token));
                    hasId = hasId || nameOf(token).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
                }
            }
            if (hasId) {
                // Keyed in lower case like the spellings. This entry is what later lets an INSERT
                // into the table ask for the new ID.
                names.tablesWithId.insert(name.toLower(), true);
            }
        } else if (is(tokens[i], "add")) {
            size_t at = nextSolid(tokens, i + 1);
            // COLUMN is optional: ADD COLUMN Note and ADD Note both record Note.
            if (at < tokens.size() && is(tokens[at], "column")) {
                at = nextSolid(tokens, at + 1);
            }
            at = skipIfNotExists(tokens, at);
            if (at < tokens.size() && (tokens[at].kind == Kind::Word || tokens[at].kind == Kind::Quoted)) {
                addName(names, nameOf(tokens[at]));
            }
        }
    }
}

// Makes one pass over the tokens, building the output text while tracking parenthesis depth, open
// sort lists and parameter numbers; the RETURNING clause is decided at the end. Names missing from
// the given ServerNames keep the spelling of the source.
ServerSql translateForServer(const QString& sql, const ServerNames& names) {
    std::vector<Token> tokens = tokenize(sql);
    // Trailing blanks and semicolons go, so that a RETURNING clause can follow.
    while (!tokens.empty() &&
           (tokens.back().kind == Kind::Space || (tokens.back().kind == Kind::Punct && tokens.back().text == u';'))) {
        tokens.pop_back();
    }
    ServerSql out;
    QHash<QString, int> named;
    int highest = 0;
    // Gives the recorded spelling, quoted, or an empty string for an unknown name, leaving each
    // caller to choose its own fallback.
    const auto spelled = [&names](const QString& name) -> QString {
        const auto found = names.spelling.constFind(name.toLower());
        return found != names.spelling.constEnd() ? quoted(*found) : QString();
    };

    // The file engine sorts NULL before every value: each item of an ORDER BY and of an index's column list gets
    // the server's NULLS FIRST (ascending) or NULLS LAST (descending).
    struct OrderList {
        // The parenthesis depth at which the list's own commas stand; commas deeper down belong to
        // function calls or subqueries.
        int depth = 0;
        bool descending = false;
        // Set once the current item has content, so that an empty item gets no NULLS clause.
        bool any = false;
    };
    std::vector<OrderList> orders;
    int depth = 0;
    bool indexPending = false;
    // Ends the current item: ORDER BY a DESC, b becomes ORDER BY a DESC NULLS LAST, b NULLS FIRST.
    // Trailing blanks are moved behind the clause, and both flags are reset for the next item.
    const auto closeItem = [&out, &orders] {
        OrderList& list = orders.back();
        if (list.any) {
            const bool blank = out.text.endsWith(u' ');
            while (out.text.endsWith(u' ')) {
                out.text.chop(1);
            }
            out.text += list.descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
            if (blank) {
                out.text += u' ';
            }
        }
        list.any = false;
        list.descending = false;
    };
    // Closes the innermost list first, down to the given depth; 0 closes all that are open.
    const auto closeListsAt = [&](int at) {
        while (!orders.empty() && orders.back().depth >= at) {
            closeItem();
            orders.pop_back();
        }
    };

    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // Runs before the token is written and before the depth changes, so the NULLS clause lands
        // in front of the comma, parenthesis or keyword that ends the item. A closing parenthesis
        // is still seen at the depth of the list it ends.
        if (token.kind != Kind::Space && !orders.empty() && orders.back().depth <= depth) {
            const bool ends =
                token.kind == Kind::Word && (is(token, "limit") || is(token, "offset") || is(token, "union") ||
                                             is(token, "except") || is(token, "intersect") || is(token, "having"));
            if (orders.back().depth == depth && ((token.kind == Kind::Punct && token.text == u')') || ends)) {
                closeListsAt(depth);
            } else if (orders.back().depth == depth && token.kind == Kind::Punct && token.text == u',') {
                closeItem();
            } else if (orders.back().depth == depth && (is(token, "asc") || is(token, "desc"))) {
                // The direction is just noted here; the word itself is copied further down, and
                // the clause follows when the item closes.
                orders.back().descending = is(token, "desc");
            } else if (token.kind == Kind::Punct && token.text == u';') {
                closeListsAt(0);
            } else {
                // Deeper tokens also come here: in ORDER BY f(a, b) the inner comma counts as
                // content and does not split the item.
                orders.back().any = true;
            }
        }
        if (token.kind == Kind::Punct && token.text == u'(') {
            ++depth;
            if (indexPending) {
                // The first parenthesis after CREATE INDEX opens the column list. Clearing the
                // flag keeps later parentheses, such as those of a WHERE, from opening another.
                indexPending = false;
                orders.push_back({depth, false, false});
            }
        } else if (token.kind == Kind::Punct && token.text == u')') {
            --depth;
        } else if (is(token, "index") && !out.text.isEmpty() &&
                   out.text.trimmed().startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)) {
            indexPending = true;
        } else if (is(token, "order") && nextSolid(tokens, i + 1) < tokens.size() &&
                   is(tokens[nextSolid(tokens, i + 1)], "by")) {
            // Both words are written at once and BY is skipped, so that it does not count as
            // content of the list opened here.
            out.text += token.text + u' ' + tokens[nextSolid(tokens, i + 1)].text;
            i = nextSolid(tokens, i + 1);
            orders.push_back({depth, false, false});
            continue;
        }
        switch (token.kind) {
        case Kind::Space:
        case Kind::String:
            out.text += token.text;
            break;
        case Kind::Quoted: {
            const QString name = spelled(token.text);
            // An unknown quoted name stays quoted with its exact letters; a known one takes the
            // recorded spelling.
            out.text += name.isEmpty() ? quoted(token.text) : name;
            break;
        }
        case Kind::Punct:
            if (token.text == u';' && nextSolid(tokens, i + 1) < tokens.size()) {
                // Trailing semicolons were dropped above, so one with more text behind it
                // separates two statements.
                out.severalStatements = true;
            }
            out.text += token.text;
            break;
        case Kind::Param: {
            int number = 0;
            if (token.text.startsWith(u'?')) {
                // A plain ? takes the number after the highest so far, and ?n takes n. So a = ?1
                // AND b = :x AND c = :x AND d = ? becomes $1, $2, $2, $3.
                number = token.text.size() > 1 ? token.text.mid(1).toInt() : highest + 1;
            } else {
                number = named.value(token.text, 0);
                if (number == 0) {
                    // The first use of a name gets a new number and later uses repeat it, so one
                    // value serves all its places.
                    number = highest + 1;
                    named.insert(token.text, number);
                }
            }
            highest = std::max(highest, number);
            // Fills gaps with null names, so that index number - 1 exists even when ?3 comes
            // before ?1.
            while (out.parameterNames.size() < number) {
                out.parameterNames << QString();
            }
            if (!token.text.startsWith(u'?')) {
                out.parameterNames[number - 1] = token.text;
            }
            out.text += u'$' + QString::number(number);
            break;
        }
        case Kind::Word: {
            const QString lower = token.text.toLower();
            const size_t next = nextSolid(tokens, i + 1);
            if (lower == QLatin1String("integer")) {
                // tokens.size() stands for "no PRIMARY KEY follows", which the next test rejects.
                const size_t key =
                    next < tokens.size() && is(tokens[next], "primary") ? nextSolid(tokens, next + 1) : tokens.size();
                if (key < tokens.size() && is(tokens[key], "key")) {
                    // The file engine numbers rows by itself for INTEGER PRIMARY KEY; an identity
                    // column does the same on the server. BY DEFAULT still lets an INSERT give its
                    // own ID.
                    out.text += QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
                    i = key;
                    const size_t after = nextSolid(tokens, key + 1);
                    if (after < tokens.size() && is(tokens[after], "autoincrement")) {
                        // AUTOINCREMENT is consumed along with the key, so nothing of it is left
                        // in the output.
                        i = after;
                    }
                    continue;
                }
                // The file engine's integers hold up to 64 bits, while the server's INTEGER holds
                // 32.
                out.text += QStringLiteral("BIGINT");
            } else if (lower == QLatin1String("rowid") && !names.spelling.contains(lower)) {
                // Every table of the schemas has an ID column, which the file engine makes the row id.
                out.text += quoted(QStringLiteral("ID"));
            } else if (lower == QLatin1String("indexed") && next < tokens.size() && is(tokens[next], "by")) {
                // The server's planner picks its indexes itself.
                const size_t index = nextSolid(tokens, next + 1);
                // Skips through the index name. One blank goes too, so that t INDEXED BY ix WHERE
                // becomes t WHERE with a single space.
                i = index < tokens.size() ? index : tokens.size();
                if (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Space && out.text.endsWith(u' ')) {
                    ++i;
                }
            } else if (lower == QLatin1String("autoincrement")) {
                // The identity column above stands for it.
            } else if (lower == QLatin1String("real")) {
                // The file engine stores reals in eight bytes; the server's own REAL has four and
                // would lose digits.
                out.text += QStringLiteral("DOUBLE PRECISION");
            } else if (lower == QLatin1String("blob")) {
                out.text += QStringLiteral("BYTEA");
            } else if (lower == QLatin1String("like")) {
                // LIKE ignores the case of ASCII letters in the file engine but respects case on
                // the server; ILIKE keeps such searches matching.
                out.text += QStringLiteral("ILIKE");
            } else if (lower == QLatin1String("ifnull")) {
                out.text += QStringLiteral("COALESCE");
            } else if (lower == QLatin1String("nocase")) {
                // Written in lower case and unquoted, whatever the source has, to match the
                // collation created by serverSchemaPrelude.
                out.text += QStringLiteral("nocase");
            } else if ((lower == QLatin1String("immediate") || lower == QLatin1String("exclusive") ||
                        lower == QLatin1String("deferred")) &&
                       !out.text.trimmed().isEmpty() &&
                       out.text.trimmed().endsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive)) {
                // BEGIN alone: the server takes its locks row by row.
            } else if (keywords().contains(lower) ||
                       (next < tokens.size() && tokens[next].text == u'(' && !names.spelling.contains(lower))) {
                out.text += token.text;
            } else {
                const QString name = spelled(token.text);
                // Unknown words, such as aliases and numbers, stay unquoted, so the server folds
                // an alias the same way wherever it appears.
                out.text += name.isEmpty() ? token.text : name;
            }
            break;
        }
        }
    }
    // A dropped last word leaves its blank behind: BEGIN IMMEDIATE is "BEGIN " at this point.
    while (out.text.endsWith(u' ')) {
        out.text.chop(1);
    }
    if (!orders.empty()) {
        // A sort list that runs to the end of the text gets its last clause here, before any
        // RETURNING is added.
        closeListsAt(0);
    }
    // This is the highest number, not the count of markers: a text with ?3 alone needs three
    // values.
    out.parameterCount = highest;
    while (out.parameterNames.size() < highest) {
        out.parameterNames << QString();
    }

    // An INSERT into a table with an ID column gives back the new row's ID.
    const size_t first = nextSolid(tokens, 0);
    // With several statements the added clause would attach to the last one, which need not be the
    // INSERT.
    if (!out.severalStatements && first < tokens.size() && is(tokens[first], "insert")) {
        size_t at = first;
        // Searching for INTO passes over forms such as INSERT OR IGNORE INTO.
        while (at < tokens.size() && !is(tokens[at], "into")) {
            ++at;
        }
        at = nextSolid(tokens, at + 1);
        bool returning = false;
        for (size_t i = 0; i < tokens.size() && !returning; ++i) {
            if (is(tokens[i], "returning")) {
                // A RETURNING already in the text is kept and no second one is added;
                // returnsIdFirst tells whether its first item is the bare word ID.
                returning = true;
                const size_t item = nextSolid(tokens, i + 1);
                out.returnsIdFirst = item < tokens.size() && is(tokens[item], "id");
            }
        }
        if (at < tokens.size() && !returning && names.tablesWithId.contains(nameOf(tokens[at]).toLower())) {
            // With Doc, ID and Name recorded, INSERT INTO doc (name) VALUES (?1) becomes INSERT
            // INTO "Doc" ("Name") VALUES ($1) RETURNING "ID".
            out.text += QStringLiteral(" RETURNING ") + spelled(QStringLiteral("ID"));
            out.returnsId = true;
        }
    }
    return out;
}

// Both statements can be run again on a schema that already has them: the collation is left alone
// when it exists, and the view is replaced.
QString serverSchemaPrelude() {
    // Strength level2 ignores case but not accents, and deterministic = false is what lets texts
    // differing in case compare equal. The view gives queries on sqlite_master the type, name and
    // tbl_name of the current schema's tables and indexes. Relkind 'r' leaves out views, this one
    // included, and primary key indexes are omitted.
    return QStringLiteral(
        "CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);\n"
        "CREATE OR REPLACE VIEW sqlite_master AS\n"
        "  SELECT 'table'::text AS type, c.relname::text AS name, c.relname::text AS tbl_name\n"
        "    FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r'\n"
        "  UNION ALL\n"
        "  SELECT 'index'::text, i.relname::text, t.relname::text\n"
        "    FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid\n"
        "   WHERE t.relnamespace = current_schema()::regnamespace AND NOT x.indisprimary;\n");
}
