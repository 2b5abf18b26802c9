// The patient chart's services.
#include "registry/CaseRegistration.h"

#include "core/Clock.h"
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/tables/PatientTable.h"
#include "registry/tables/TracingTable.h"

#include <QStringList>

namespace {

// Enough to step past any run of numbers in use: each attempt hashes a different text.
constexpr int kNumberAttempts = 1000;
// Numbers of the moment's own sequence tried before random ones (NuovoNumeroPazienteCasuale).
constexpr int kSequenceAttempts = 16;

// Whether a case or a tracing already holds the number (a tracing left without its case would join the new one).
Result<bool> numberInUse(Database& db, qint64 number) {
    // Two EXISTS tests joined by OR always give exactly one row, so any step result other than Row
    // is reported as a failure, never as "not in use".
    Statement query = db.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Pazienti WHERE NumeroPaziente = ?1) "
                                                "OR EXISTS (SELECT 1 FROM Tracciati WHERE NumeroPaziente = ?1)"));
    if (!query.isValid()) {
        return Result<bool>::failure(db.lastError());
    }
    if (!query.bindInt(1, number) || query.step() != Statement::Step::Row) {
        return Result<bool>::failure(query.errorText());
    }
    // A value that cannot be read counts as in use: the caller then moves on to another number
    // instead of risking a duplicate.
    return query.columnInt(0).value_or(1) != 0;
}

// The answer holds only while nobody else can store a number, so the caller must hold
// lockCaseNumbering from before this call until its own rows are committed. Attempts 0 to 15 take
// the sequence, 16 to 999 the random numbers; a database error ends the search at once, since a
// further attempt could not tell a free number from a taken one.
Result<qint64> unusedPatientNumber(Database& db) {
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        // The moment's numbers first; when they are taken (another program registered cases in the same second, on
        // the same sequence), numbers of the moment drawn at random, so that the two never collide for ever.
        const qint64 number = attempt < kSequenceAttempts ? NuovoNumeroPaziente() : NuovoNumeroPazienteCasuale();
        // A 0 is never offered as a patient number; it still uses up an attempt, so the loop ends
        // even if no number can be made.
        if (number == 0) {
            continue;
        }
        const Result<bool> used = numberInUse(db, number);
        if (!used) {
            return used.status();
        }
        if (!*used) {
            return number;
        }
    }
    return Result<qint64>::failure(QStringLiteral("no unused patient number could be made"));
}

// An empty result is turned into a failure here, so that insertCase and updateCase stop before an
// empty Cognome reaches the table.
Result<QString> encipheredSurname(const QString& surname) {
    QString enciphered = CifraTesto(surname);
    if (enciphered.isEmpty()) {
        return Result<QString>::failure(QStringLiteral("the surname could not be enciphered"));
    }
    return enciphered;
}

Result<QString> newGuid() {
    QString guid = NuovoCodiceGUID();
    if (guid.isEmpty()) {
        return Result<QString>::failure(QStringLiteral("no new row identifier could be made"));
    }
    return guid;
}

} // namespace

// Both sides of a comparison must pass through this function: a key compared with a raw name would
// miss on case or spacing alone.
QString homonymKey(const QString& text) {
    // Letters that differ only by case, composition, invisible characters or spacing make the same name.
    return normalizedNameForComparison(text);
}

// Expects a whole code point, not a UTF-16 unit: the range from 0xE0100 lies above 0xFFFF and is
// reached only once a surrogate pair has been joined. The category test takes the format
// characters; the explicit list adds invisible ones that Unicode files under other categories,
// such as marks and letters.
bool isInvisibleCharacter(char32_t code) {
    if (QChar::category(code) == QChar::Other_Format) {
        return true;
    }
    return code == 0x034F || code == 0x115F || code == 0x1160 || code == 0x17B4 || code == 0x17B5 ||
           (code >= 0x180B && code <= 0x180F) || code == 0x3164 || (code >= 0xFE00 && code <= 0xFE0F) ||
           code == 0xFFA0 || (code >= 0xE0100 && code <= 0xE01EF);
}

// The order of the steps matters. Invisible characters go first, because one standing between a
// letter and its combining accent would stop the two from composing: "e", U+200B, U+0301 becomes
// "e", U+0301 and then "é". Blanks are collapsed last, so that those brought together by a removal
// also become one.
QString normalizedNameForComparison(const QString& text) {
    QString visible;
    visible.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        char32_t code = unit.unicode();
        qsizetype units = 1;
        // A pair is judged as one character: DB40 DD00 is U+E0100, a variation selector, which
        // neither half would show alone. A surrogate without its partner is handled as a single
        // unit and kept.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text.at(i + 1));
            units = 2;
        }
        if (!isInvisibleCharacter(code)) {
            visible.append(text.mid(i, units));
        }
        // The loop's own increment covers one unit; this skips the second half of a pair.
        i += units - 1;
    }
    // Folding can leave a text that is no longer composed: composed again after it.
    return visible.normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C)
        .simplified();
}

// Reads the whole Pazienti table on each call, so the cost grows with the registry. A stored NULL
// is compared as an empty name, and therefore matches a given name whose key is empty.
Result<QList<Homonym>> findHomonyms(Database& db, const QString& surname, const QString& name) {
    const QString surnameKey = homonymKey(surname);
    const QString nameKey = homonymKey(name);
    // The engine folds only ASCII letters, so the comparison is made here, where accented letters fold too.
    Statement query = db.prepare(QStringLiteral("SELECT ID, NumeroPaziente, CognomeInChiaro, Nome FROM Pazienti"));
    if (!query.isValid()) {
        return Result<QList<Homonym>>::failure(db.lastError());
    }
    QList<Homonym> found;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row: {
            const QString storedSurname = query.columnText(2).value_or(QString());
            const QString storedName = query.columnText(3).value_or(QString());
            if (homonymKey(storedSurname) == surnameKey && homonymKey(storedName) == nameKey) {
                // The names are returned as stored, not as keys, so that they can be shown to the
                // user.
                found.append(
                    {query.columnInt64(0).value_or(0), query.columnInt64(1).value_or(0), storedSurname, storedName});
            }
            // Leaves the switch and goes on with the enclosing loop, to the next row.
            continue;
        }
        case Statement::Step::Done:
            return found;
        case Statement::Step::Error:
            return Result<QList<Homonym>>::failure(query.errorText());
        }
    }
}

// Apostrophes are blanked before trimming, so that one at either end disappears altogether:
// "D'Amico" becomes "D Amico", while "Rossi'" becomes "Rossi". The operator keeps its apostrophes.
// The age is taken as given, not worked out from the birth date, so the caller must have set it.
CaseChart chartForRegistration(const CaseChart& chart) {
    CaseChart stored = chart;
    stored.cognome = blankApostrophes(chart.cognome).trimmed();
    stored.nome = blankApostrophes(chart.nome).trimmed();
    stored.medicoIntervista = chart.medicoIntervista.trimmed();
    // The code is the one of the names as stored, so that a stray blank or apostrophe typed in a box never enters it.
    stored.codicePaziente = speakingCode(stored.cognome, stored.nome, chart.etaPaziente);
    return stored;
}

// The required fields are checked on the normalized chart, after blanking and trimming. Whatever
// can fail without touching the tables (cipher, number, identifiers) is done before the first
// insert.
Result<RegisteredCase> insertCase(Database& db, const CaseChart& given) {
    const CaseChart chart = chartForRegistration(given);
    if (!ControllaCampiObbligatori(chart)) {
        return Result<RegisteredCase>::failure(
            QStringLiteral("surname, name and operator must be given and the age must be greater than 0"));
    }
    const Result<QString> surname = encipheredSurname(chart.cognome);
    if (!surname) {
        return surname.status();
    }
    const Result<qint64> number = unusedPatientNumber(db);
    if (!number) {
        return number.status();
    }
    const Result<QString> guid = newGuid();
    const Result<QString> tracingGuid = newGuid();
    if (!guid || !tracingGuid) {
        return guid ? tracingGuid.status() : guid.status();
    }

    // The moment of registration is taken once, so that the stored row and the returned record
    // carry the same one.
    RegisteredCase registered;
    registered.numeroPaziente = *number;
    registered.campoGUID = *guid;
    registered.tracingGUID = *tracingGuid;
    registered.registeredAt = now();
    registered.chart = chart;

    const Result<qint64> patient =
        insertRegisteredPatient(db, {*number, *guid, registered.registeredAt, *surname, chart});
    if (!patient) {
        return Result<RegisteredCase>::failure(QStringLiteral("cannot store the chart: ") + patient.error());
    }
    registered.id = *patient;

    // The tracing is tied to the case by patient number, not by row ID. If this insert fails the
    // Pazienti row is already written, and only the caller's rollback removes it.
    const Result<qint64> tracing = insertFirstTracing(db, *number, chart, *tracingGuid);
    if (!tracing) {
        return Result<RegisteredCase>::failure(QStringLiteral("cannot create the first tracing: ") + tracing.error());
    }
    registered.tracingId = *tracing;
    return registered;
}

// The key must stay the same for everything that registers cases: two writers using different keys
// would not wait for each other.
Status lockCaseNumbering(Database& db) {
    constexpr qint64 kRegistrationKey = 0x514F2D5441524E; // "QO-TARN"
    return db.lockKey(kRegistrationKey);
}

// The whole body may run again, so each run opens its own transaction and makes a new number, new
// identifiers and a new registration time; nothing is carried over from a failed run.
Result<RegisteredCase> registerCase(Database& db, const CaseChart& chart) {
    return retryingWrite(db, [&]() -> Result<RegisteredCase> {
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Result<RegisteredCase>::failure(db.lastError());
        }
        // Taken before insertCase, because the search for an unused number must already happen
        // under the lock.
        if (Status locked = lockCaseNumbering(db); !locked) {
            return Result<RegisteredCase>::failure(locked.error());
        }
        Result<RegisteredCase> registered = insertCase(db, chart);
        if (!registered) {
            return registered; // rolled back
        }
        if (!transaction.commit()) {
            return Result<RegisteredCase>::failure(db.lastError());
        }
        return registered;
    });
}

namespace {

// The first case row a query of one integer parameter selects (SELECT * FROM Pazienti ...).
Result<std::optional<StoredCase>> loadCase(Database& db, const QString& sql, qint64 value) {
    using Loaded = Result<std::optional<StoredCase>>;
    Statement query = db.prepare(sql);
    if (!query.isValid()) {
        return Loaded::failure(db.lastError());
    }
    if (!query.bindInt(1, value)) {
        return Loaded::failure(query.errorText());
    }
    switch (query.step()) {
    case Statement::Step::Done:
        // No matching row is a success holding nullopt, which callers must tell apart from a
        // failed read.
        return std::optional<StoredCase>();
    case Statement::Step::Error:
        return Loaded::failure(query.errorText());
    case Statement::Step::Row:
        break;
    }
    StoredCase stored;
    // Columns are read by name, so the order in which SELECT * gives them does not matter. NULLs
    // become 0, false, an empty text or an invalid date; updateCase can still compare two loaded
    // charts, since both get the same defaults.
    stored.id = query.columnInt64("ID").value_or(0);
    stored.numeroPaziente = query.columnInt64("NumeroPaziente").value_or(0);
    stored.campoGUID = query.columnText("CampoGUID").value_or(QString()).trimmed();
    CaseChart& chart = stored.chart;
    const QString plainSurname = query.columnText("CognomeInChiaro").value_or(QString());
    const QString deciphered = DecifraTesto(query.columnText("Cognome").value_or(QString()));
    // A surname enciphered under another key reads as empty; the plain copy keeps an update from wiping it.
    chart.cognome = deciphered.isEmpty() ? plainSurname : deciphered;
    chart.nome = query.columnText("Nome").value_or(QString());
    chart.medicoIntervista = query.columnText("MedicoIntervista").value_or(QString());
    chart.dataPrimaIntervista = query.columnDate("DataPrimaIntervista").value_or(QDate());
    chart.dataPrimaDiagnosiEndometriosi = query.columnDate("DataPrimaDiagnosiEndometriosi").value_or(QDate());
    chart.dataDiNascita = query.columnDate("DataDiNascita").value_or(QDate());
    chart.etaPaziente = query.columnInt(QStringLiteral("EtàPaziente")).value_or(0);
    chart.casoControllo = query.columnBool("CasoControllo").value_or(false);
    chart.familiarita = query.columnBool(QStringLiteral("Familiarità")).value_or(false);
    chart.infertilita = query.columnBool(QStringLiteral("Infertilità")).value_or(false);
    chart.p = query.columnInt("p").value_or(0);
    chart.g = query.columnInt("g").value_or(0);
    chart.a = query.columnInt("a").value_or(0);
    chart.e = query.columnInt("e").value_or(0);
    chart.annotazioni = query.columnText("Annotazioni").value_or(QString());
    chart.codicePaziente = query.columnText("CodicePaziente").value_or(QString());
    return std::optional<StoredCase>(stored);
}

Result<std::optional<StoredCase>> loadCaseById(Database& db, qint64 id) {
    return loadCase(db, QStringLiteral("SELECT * FROM Pazienti WHERE ID = ?1"), id);
}

} // namespace

// Unlike registration, an update only trims: apostrophes are kept and the speaking code is not
// made again from the new names or age.
Result<UpdateOutcome> updateCase(Database& db, qint64 id, const CaseChart& given, const QString& siteCode,
                                 const std::optional<CaseChart>& loaded) {
    return retryingWrite(db, [&]() -> Result<UpdateOutcome> {
        JoiningTransaction transaction(db);
        if (!transaction.isActive()) {
            return Result<UpdateOutcome>::failure(db.lastError());
        }
        // Without a loaded chart there is no comparison and the last writer wins. With one, the
        // read, the comparison and the write share this transaction. The lock goes by patient
        // number, which is known only from the row itself, while the caller gives the row ID.
        if (loaded) {
            // The chart as it is now, under its case's lock (on a server another workstation may be updating it).
            const Result<std::optional<StoredCase>> current = readUnderKeyLock(
                db, [&] { return loadCaseById(db, id); },
                [](const StoredCase& stored) { return stored.numeroPaziente; });
            if (!current) {
                return current.status();
            }
            if (!*current) {
                return UpdateOutcome::NotFound;
            }
            // Only the charts are compared; the patient number and CampoGUID are outside this
            // test.
            if ((*current)->chart != *loaded) {
                return UpdateOutcome::ChangedElsewhere;
            }
        }
        CaseChart chart = given;
        chart.cognome = chart.cognome.trimmed();
        chart.nome = chart.nome.trimmed();
        chart.medicoIntervista = chart.medicoIntervista.trimmed();
        chart.codicePaziente = chart.codicePaziente.trimmed();
        const Result<QString> surname = encipheredSurname(chart.cognome);
        if (!surname) {
            return surname.status();
        }
        const Result<bool> updated = updatePatientChart(db, id, chart, *surname, siteCode);
        if (!updated) {
            return Result<UpdateOutcome>::failure(QStringLiteral("cannot update the chart: ") + updated.error());
        }
        if (!transaction.commit()) {
            return Result<UpdateOutcome>::failure(QStringLiteral("cannot update the chart: ") + db.lastError());
        }
        // False from updatePatientChart means that no row had the ID. This is how NotFound is
        // reached when no loaded chart was given.
        return *updated ? UpdateOutcome::Updated : UpdateOutcome::NotFound;
    });
}

// Should several rows hold the number, ordering by ID makes every load pick the same one, the
// lowest.
Result<std::optional<StoredCase>> loadCaseByNumber(Database& db, qint64 numeroPaziente) {
    return loadCase(db, QStringLiteral("SELECT * FROM Pazienti WHERE NumeroPaziente = ?1 ORDER BY ID LIMIT 1"),
                    numeroPaziente);
}

// A table name cannot be a bound parameter, so it is quoted into the text. Stepping once makes the
// engine really read; an empty table gives Done and counts as readable.
Status canReadTable(Database& db, const QString& table) {
    Statement query = db.prepare(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(Database::quoteIdentifier(table)));
    if (!query.isValid()) {
        return Status::failure(db.lastError());
    }
    return query.step() == Statement::Step::Error ? Status::failure(query.errorText()) : Status::success();
}
