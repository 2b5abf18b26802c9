// The patient chart's services on an open registry: registration with the first tracing in one transaction, unique
// patient numbers, homonyms without regard to case, update, loading, and the upgrade of a registry made before the
// unique index.
#include "registry/CaseRegistration.h"

#include "core/Utilities.h"
#include "crypto/CipherProcedures.h"
#include "db/Transaction.h"
#include "registry/store/RegistryUpgrade.h"
#include "support/CaseTestSupport.h"

#include <QRegularExpression>

namespace {

// Each test runs with an engine as its parameter; the base fixture gives the open registry m_db,
// the settable clock m_clock, and helpers such as rows() and onServer(). Tests write through
// registerCase or updateCase and then read the tables with plain SQL, so that a fault in the
// loading code cannot hide one in the writing code.
class CaseRegistrationTest : public RegistryEnginesTest {
protected:
    // A moment of its own for each test that checks numbers, so that its first number is the plain hash (the
    // numbers of one moment run on within the process: the server's run takes the moment a year on).
    void moveClockTo(const QDateTime& moment) { m_clock->set(onServer() ? moment.addYears(1) : moment); }

    // The statement comes back already standing on its first row, so callers read columns at once,
    // without another step. The checks are EXPECT and not ASSERT because ASSERT needs a function
    // that returns void; when no row is found the failure is recorded and the calling test still
    // goes on.
    Statement row(const QString& sql, qint64 key) {
        Statement query = m_db.prepare(sql);
        EXPECT_TRUE(query.bindInt(1, key));
        EXPECT_EQ(query.step(), Statement::Step::Row) << sql.toStdString();
        return query;
    }
};

TEST_P(CaseRegistrationTest, RegistersTheChartAndItsFirstTracing) {
    // The clock is set before anything is registered, since the number checked below is derived
    // from it. On the server it stands at 7 March 2025, while the first interview date is still
    // expected to be 7 March 2024: that date comes from the chart and not from the clock.
    moveClockTo(QDateTime(QDate(2024, 3, 7), QTime(10, 0, 1)));
    CaseChart chart = rossiMaria();
    // The texts carry outer blanks and apostrophes on purpose. Outer blanks are expected to go and
    // an apostrophe in a name to become a blank, so "  D'Angelo " is stored as "D Angelo"; the
    // blank inside " D MAR-36 " stays, which gives "D MAR-36".
    chart.cognome = QStringLiteral("  D'Angelo ");
    chart.nome = QStringLiteral(" Maria'Rosa ");
    chart.medicoIntervista = QStringLiteral(" Dott.ssa Bianchi ");
    chart.codicePaziente = QStringLiteral(" D MAR-36 ");
    chart.dataPrimaDiagnosiEndometriosi = QDate(2020, 2, 29);
    chart.p = 1;
    chart.g = 3;
    chart.a = 1;
    chart.e = 1;
    chart.familiarita = true;
    chart.casoControllo = true;
    chart.annotazioni = QStringLiteral("dismenorrea\nseconda riga");

    const Result<RegisteredCase> registered = registerCase(m_db, chart);
    ASSERT_TRUE(registered.ok()) << registered.error().toStdString();
    // Nobody holds the number yet, so it is the hash of the clock's text without any suffix. If an
    // earlier test had registered at the same moment in this process, the number could differ,
    // which is why this test has a moment of its own.
    EXPECT_EQ(registered->numeroPaziente, TimeStampCode(generalDateText(m_clock->now())).toLongLong());

    Statement patient = row(QStringLiteral("SELECT * FROM Pazienti WHERE ID = ?1"), registered->id);
    EXPECT_EQ(patient.columnInt64("NumeroPaziente"), registered->numeroPaziente);
    EXPECT_EQ(patient.columnText("CognomeInChiaro"), QStringLiteral("D Angelo"));
    // The surname is stored twice, plain and enciphered. The enciphered copy is checked by what it
    // deciphers to and by its difference from the plain text, not against a fixed cipher text. A
    // null column becomes an empty string here and fails the comparison after deciphering.
    const QString enciphered = patient.columnText("Cognome").value_or(QString());
    EXPECT_NE(enciphered, QStringLiteral("D Angelo"));
    EXPECT_EQ(DecifraTesto(enciphered), QStringLiteral("D Angelo"));
    EXPECT_EQ(patient.columnText("Nome"), QStringLiteral("Maria Rosa"));
    EXPECT_EQ(patient.columnText("MedicoIntervista"), QStringLiteral("Dott.ssa Bianchi"));
    EXPECT_EQ(patient.columnText("CodicePaziente"), QStringLiteral("D MAR-36"));
    EXPECT_EQ(patient.columnDateTime("DataRegistrazione"), m_clock->now());
    EXPECT_EQ(patient.columnDateTime("DataUltimoAggiornamento"), m_clock->now());
    EXPECT_EQ(patient.columnDate("DataPrimaIntervista"), QDate(2024, 3, 7));
    EXPECT_EQ(patient.columnDate("DataDiNascita"), QDate(1988, 6, 15));
    EXPECT_EQ(patient.columnDate("DataPrimaDiagnosiEndometriosi"), QDate(2020, 2, 29));
    EXPECT_EQ(patient.columnInt(QStringLiteral("EtàPaziente")), 36);
    EXPECT_EQ(patient.columnInt("CasoControllo"), 1);
    EXPECT_EQ(patient.columnInt(QStringLiteral("Familiarità")), 1);
    EXPECT_EQ(patient.columnInt(QStringLiteral("Infertilità")), 0);
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments. Comparing optionals also tells a stored zero from a null: a column left
    // null would not equal any of the expected numbers.
    EXPECT_EQ((QList<std::optional<int>>{patient.columnInt("p"), patient.columnInt("g"), patient.columnInt("a"),
                                         patient.columnInt("e")}),
              (QList<std::optional<int>>{1, 3, 1, 1}));
    EXPECT_EQ(patient.columnText("Annotazioni"), QStringLiteral("dismenorrea\nseconda riga"));
    // The identifier is 32 upper-case hexadecimal digits with no braces or hyphens. A null column
    // turns into an empty string, which the anchored pattern does not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$"))
                    .match(patient.columnText("CampoGUID").value_or(QString()))
                    .hasMatch());
    // registerCase is given no client code, so the column stays null until updateCase writes the
    // one it receives.
    EXPECT_TRUE(patient.isNull("CodiceCliente"));

    // The tracing is found through the id that registerCase returned, and is tied to its case by
    // the same NumeroPaziente. Code, age and the case-control flag are copied from the chart,
    // while the identifier has to be one of its own.
    Statement tracing = row(QStringLiteral("SELECT * FROM Tracciati WHERE ID = ?1"), registered->tracingId);
    EXPECT_EQ(tracing.columnInt64("NumeroPaziente"), registered->numeroPaziente);
    EXPECT_EQ(tracing.columnInt("OrdinaleFollowup"), 1);
    EXPECT_EQ(tracing.columnText("CodicePaziente"), QStringLiteral("D MAR-36"));
    EXPECT_EQ(tracing.columnInt(QStringLiteral("EtàPaziente")), 36);
    EXPECT_EQ(tracing.columnInt("CasoControllo"), 1);
    EXPECT_EQ(tracing.columnText("CampoGUID").value_or(QString()).size(), 32);
    EXPECT_NE(tracing.columnText("CampoGUID"), patient.columnText("CampoGUID"));
    EXPECT_TRUE(tracing.isNull("DataTracciato")) << "the tracing panel dates it";
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 1);
}

TEST_P(CaseRegistrationTest, AFailureAtAnyStepLeavesNothingOfTheCase) {
    // Each entry names the table whose insert is made to fail and the text with which the error
    // must then begin. Together they cover both tables that a registration writes.
    const std::pair<const char*, const char*> faults[] = {
        {"Tracciati", "cannot create the first tracing"},
        {"Pazienti", "cannot store the chart"},
    };
    for (const auto& [table, expected] : faults) {
        ASSERT_TRUE(
            injectFault(m_db, QStringLiteral("INSERT"), QString::fromLatin1(table), 0, QStringLiteral("disco pieno")));
        const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
        ASSERT_FALSE(registered.ok());
        // The error opens with the step that failed and still carries the engine's own message.
        // Both halves are checked, because losing either would leave the user without the place or
        // without the cause.
        EXPECT_TRUE(registered.error().startsWith(QLatin1String(expected))) << registered.error().toStdString();
        EXPECT_TRUE(registered.error().contains(QLatin1String("disco pieno"))) << registered.error().toStdString();
        // Both tables must be empty whichever insert failed: a chart without its tracing, or a
        // tracing without its chart, would mean that the two inserts were not in one transaction.
        // The zero also holds in the second round because the first left nothing behind.
        EXPECT_EQ(rows(QStringLiteral("Pazienti")), 0) << table;
        EXPECT_EQ(rows(QStringLiteral("Tracciati")), 0) << table;
        EXPECT_FALSE(m_db.inTransaction());
        // The fault outlives the failed registration and has to be taken away by hand, or it would
        // also hit the registration after the loop, which must succeed.
        ASSERT_TRUE(clearFault(m_db, QString::fromLatin1(table)));
    }
    EXPECT_TRUE(registerCase(m_db, rossiMaria()).ok()) << "the connection is usable afterwards";
}

TEST_P(CaseRegistrationTest, ARegistrationTheServerRollsBackForAConflictIsTriedAgain) {
    if (!onServer()) {
        GTEST_SKIP() << "serialization failures and deadlocks are the server's";
    }
    // The first inserts of a chart fail as a conflict with another workstation makes them fail; the sequence counts
    // the attempts whatever the rollbacks.
    const auto conflicts = [this](const char* state, int times) {
        // The trigger draws a number from the sequence for each insert and raises the given state
        // while that number is not above the limit. With a limit of 2, draws 1 and 2 fail and draw
        // 3 lets the row in. Each call drops and remakes the sequence, so the count starts again
        // from 1. Quotes are doubled because the function body is itself a quoted string.
        ASSERT_TRUE(m_db.exec(
            QStringLiteral("DROP TRIGGER IF EXISTS conflict ON Pazienti; DROP SEQUENCE IF EXISTS attempts; "
                           "CREATE SEQUENCE attempts; "
                           "CREATE OR REPLACE FUNCTION conflict() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN "
                           "IF nextval(''attempts'') <= %1 THEN RAISE EXCEPTION ''conflict'' USING ERRCODE = ''%2''; "
                           "END IF; RETURN NEW; END'; "
                           "CREATE TRIGGER conflict BEFORE INSERT ON Pazienti FOR EACH ROW EXECUTE FUNCTION conflict()")
                .arg(times)
                .arg(QString::fromLatin1(state))))
            << m_db.lastError().toStdString();
    };
    const auto attempts = [this] {
        Statement used = m_db.prepare(QStringLiteral("SELECT last_value FROM attempts"));
        // The last value drawn equals the number of inserts tried, as PostgreSQL does not take
        // sequence values back on rollback. A failed read gives -1, which matches no expected
        // count.
        return used.step() == Statement::Step::Row ? used.columnInt64(0).value_or(-1) : -1;
    };
    for (const char* state : {"40001", "40P01"}) { // serialization failure, deadlock
        SCOPED_TRACE(state);
        conflicts(state, 2);
        // The counts are taken anew for each state because the rows of the previous round stay.
        // The second state starts from one case more than the first did.
        const qint64 casesBefore = rows(QStringLiteral("Pazienti"));
        const qint64 auditBefore = rows(QStringLiteral("RegistroModifiche"));
        const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
        ASSERT_TRUE(registered.ok()) << registered.error().toStdString();
        EXPECT_EQ(attempts(), 3);
        EXPECT_EQ(rows(QStringLiteral("Pazienti")), casesBefore + 1);
        // A registration leaves one audit row for the case and one for the tracing. Two failed
        // attempts before the good one must add none, so a larger difference would mean that a
        // retry kept traces of the attempt before it.
        EXPECT_EQ(rows(QStringLiteral("RegistroModifiche")), auditBefore + 2) << "the case and its first tracing";

        // A conflict that does not pass is given up after a few attempts, and nothing is written.
        conflicts(state, 1000);
        EXPECT_FALSE(registerCase(m_db, rossiMaria()).ok());
        // The limit of 1000 lies beyond the number of attempts, so the insert fails until
        // registerCase gives up. The round above needs a third attempt to succeed; lowering
        // kWriteAttempts below 3 would therefore break it.
        EXPECT_EQ(attempts(), kWriteAttempts);
        EXPECT_EQ(rows(QStringLiteral("Pazienti")), casesBefore + 1);
        EXPECT_EQ(rows(QStringLiteral("RegistroModifiche")), auditBefore + 2);
    }
    // Any other failure is not repeated.
    conflicts("P0001", 1000);
    // P0001 is the state PostgreSQL gives to a plain RAISE EXCEPTION, neither a serialization
    // failure nor a deadlock. Repeating it would not help, so one draw from the sequence is all
    // that is expected.
    EXPECT_FALSE(registerCase(m_db, rossiMaria()).ok());
    EXPECT_EQ(attempts(), 1);
}

TEST_P(CaseRegistrationTest, AChartWithoutItsRequiredFieldsIsRefused) {
    CaseChart chart = rossiMaria();
    // A doctor's name made of blanks counts as missing, not as text. The chart is built afresh
    // before the age is set to 0, so that each refusal has a single cause.
    chart.medicoIntervista = QStringLiteral("   ");
    EXPECT_FALSE(registerCase(m_db, chart).ok());
    chart = rossiMaria();
    chart.etaPaziente = 0;
    EXPECT_FALSE(registerCase(m_db, chart).ok());
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 0);
}

TEST_P(CaseRegistrationTest, ANumberHeldByACaseOrATracingIsReplacedByANewOne) {
    const std::pair<QDateTime, const char*> holders[] = {
        {QDateTime(QDate(2024, 3, 8), QTime(11, 0, 0)), "INSERT INTO Pazienti (NumeroPaziente) VALUES (?1)"},
        // A tracing left without its case would join the new case.
        {QDateTime(QDate(2024, 3, 8), QTime(11, 0, 1)), "INSERT INTO Tracciati (NumeroPaziente) VALUES (?1)"},
    };
    // The two moments are a second apart so that the second round starts from a hash which the
    // first has not taken. In each round the plain hash of the moment is given away first, by a
    // bare row in one of the two tables.
    for (const auto& [moment, holder] : holders) {
        moveClockTo(moment);
        const QString text = generalDateText(m_clock->now());
        const qint64 taken = TimeStampCode(text).toLongLong();
        Statement insert = m_db.prepare(QString::fromLatin1(holder));
        ASSERT_TRUE(insert.bindInt(1, taken) && insert.run());

        const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
        ASSERT_TRUE(registered.ok()) << registered.error().toStdString();
        EXPECT_NE(registered->numeroPaziente, taken);
        // The next candidate is the hash of the same text with "#1" added. The text before the
        // mark does not change, so the replacement can be worked out here instead of merely being
        // different.
        EXPECT_EQ(registered->numeroPaziente, TimeStampCode(text + QStringLiteral("#1")).toLongLong());
    }
    // Two registrations in the same second get different numbers, and the engine keeps numbers unique.
    const Result<RegisteredCase> one = registerCase(m_db, rossiMaria());
    const Result<RegisteredCase> two = registerCase(m_db, rossiMaria());
    ASSERT_TRUE(one.ok() && two.ok());
    EXPECT_NE(one->numeroPaziente, two->numeroPaziente);
    // This insert goes round registerCase and its search for a free number, so the refusal can
    // come only from the database itself.
    Statement duplicate = m_db.prepare(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente) VALUES (?1)"));
    ASSERT_TRUE(duplicate.bindInt(1, one->numeroPaziente));
    EXPECT_FALSE(duplicate.run());
}

TEST_P(CaseRegistrationTest, HomonymsAreFoundWithoutRegardToCaseAccentedLettersIncluded) {
    CaseChart stored = rossiMaria();
    stored.cognome = QStringLiteral("Èrcoli");
    stored.nome = QStringLiteral("Anna Maria");
    const Result<RegisteredCase> registered = registerCase(m_db, stored);
    ASSERT_TRUE(registered.ok());

    // Blanks around the names and the case of the letters are ignored, but an accent counts:
    // "Ercoli" is not "Èrcoli". Names are compared whole, so neither "Anna" nor "Èrcolini"
    // matches. In the decomposed entry the escape ends at 80 because the r after it is no
    // hexadecimal digit; a letter from a to f there would be read as part of it.
    const struct {
        const char* surname;
        const char* name;
        bool homonym;
    } cases[] = {
        {"Èrcoli", "Anna Maria", true},         {"èrcoli", "anna maria", true},
        {"ÈRCOLI", "ANNA MARIA", true},         {" èrcoli ", " Anna Maria", true},
        {"E\xcc\x80rcoli", "Anna Maria", true}, // decomposed È
        {"Ercoli", "Anna Maria", false},        {"Èrcoli", "Anna", false},
        {"Èrcolini", "Anna Maria", false},
    };
    for (const auto& [surname, name, homonym] : cases) {
        const Result<QList<Homonym>> found = findHomonyms(m_db, QString::fromUtf8(surname), QString::fromUtf8(name));
        ASSERT_TRUE(found.ok()) << found.error().toStdString();
        EXPECT_EQ(found->size(), homonym ? 1 : 0) << surname << " / " << name;
        // The second condition keeps first() from being called on an empty list after the size
        // check has failed without stopping the test.
        if (homonym && !found->isEmpty()) {
            EXPECT_EQ(found->first().numeroPaziente, registered->numeroPaziente);
            // The surname returned is the stored spelling, whatever was typed in the search:
            // looking for "ÈRCOLI" still shows "Èrcoli".
            EXPECT_EQ(found->first().cognome, QStringLiteral("Èrcoli"));
        }
    }
}

TEST_P(CaseRegistrationTest, AnUpdateKeepsTheStoredCodeAndWritesTheRest) {
    const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
    ASSERT_TRUE(registered.ok());
    // Without moving the clock, registration and update would carry the same moment, and the
    // checks below could not tell a date that was kept from one that was rewritten.
    m_clock->advance(3600);

    CaseChart revised = rossiMaria();
    revised.cognome = QStringLiteral(" Russo ");
    revised.nome = QStringLiteral("Marta");
    revised.dataDiNascita = QDate(1990, 1, 1);
    revised.etaPaziente = 34;
    revised.codicePaziente = QStringLiteral("RUMAR-34");
    revised.infertilita = true;
    revised.annotazioni = QStringLiteral("rivista");
    // No loaded chart is passed as a last argument here, unlike in the test of changes made
    // elsewhere, and the update goes through.
    const Result<UpdateOutcome> updated = updateCase(m_db, registered->id, revised, QStringLiteral("SEDE1"));
    ASSERT_TRUE(updated.ok()) << updated.error().toStdString();
    EXPECT_EQ(*updated, UpdateOutcome::Updated);

    Statement patient = row(QStringLiteral("SELECT * FROM Pazienti WHERE ID = ?1"), registered->id);
    EXPECT_EQ(patient.columnText("CodicePaziente"), QStringLiteral("ROMAR-36")) << "a stored code never changes";
    EXPECT_EQ(patient.columnText("CognomeInChiaro"), QStringLiteral("Russo"));
    EXPECT_EQ(DecifraTesto(patient.columnText("Cognome").value_or(QString())), QStringLiteral("Russo"));
    EXPECT_EQ(patient.columnText("Nome"), QStringLiteral("Marta"));
    EXPECT_EQ(patient.columnDate("DataDiNascita"), QDate(1990, 1, 1));
    EXPECT_EQ(patient.columnInt(QStringLiteral("EtàPaziente")), 34);
    EXPECT_EQ(patient.columnInt(QStringLiteral("Infertilità")), 1);
    EXPECT_EQ(patient.columnText("CodiceCliente"), QStringLiteral("SEDE1"));
    EXPECT_EQ(patient.columnDateTime("DataUltimoAggiornamento"), m_clock->now());
    EXPECT_EQ(patient.columnDateTime("DataRegistrazione"), registered->registeredAt);
    EXPECT_EQ(patient.columnInt64("NumeroPaziente"), registered->numeroPaziente);

    // Where no code is stored, the chart's code is written.
    ASSERT_TRUE(m_db.exec(QStringLiteral("UPDATE Pazienti SET CodicePaziente = NULL")));
    ASSERT_TRUE(updateCase(m_db, registered->id, revised, QString()).ok());
    EXPECT_EQ(row(QStringLiteral("SELECT CodicePaziente FROM Pazienti WHERE ID = ?1"), registered->id).columnText(0),
              QStringLiteral("RUMAR-34"));

    // A missing case is an outcome and not an error: the result can be dereferenced and holds
    // NotFound.
    EXPECT_EQ(*updateCase(m_db, registered->id + 100, revised, QString()), UpdateOutcome::NotFound);
}

TEST_P(CaseRegistrationTest, LoadingDeciphersTheSurnameAndFallsBackOnThePlainCopy) {
    const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
    ASSERT_TRUE(registered.ok());
    // The result has two levels. A failed read makes the outer one not ok, while a number that
    // nobody holds gives an ok result with an empty optional inside, as the end of this test
    // shows.
    Result<std::optional<StoredCase>> loaded = loadCaseByNumber(m_db, registered->numeroPaziente);
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    // This refers to the value inside loaded and must not be used once loaded is assigned again
    // below.
    const StoredCase& stored = **loaded;
    EXPECT_EQ(stored.id, registered->id);
    EXPECT_EQ(stored.campoGUID, registered->campoGUID);
    CaseChart expected = rossiMaria();
    // The whole chart can be compared because its texts come back just as they were given. A chart
    // with outer blanks or apostrophes, like the one in the first test, would come back changed.
    EXPECT_EQ(stored.chart, expected);

    // A surname enciphered under another key does not decipher: the plain copy is shown, so that an update
    // does not wipe it.
    Statement foreign = m_db.prepare(QStringLiteral("UPDATE Pazienti SET Cognome = ?1"));
    ASSERT_TRUE(foreign.bindText(1, CifraTesto(QStringLiteral("Rossi"), QStringLiteral("altra chiave"))) &&
                foreign.run());
    loaded = loadCaseByNumber(m_db, registered->numeroPaziente);
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    EXPECT_EQ((*loaded)->chart.cognome, QStringLiteral("Rossi"));

    loaded = loadCaseByNumber(m_db, registered->numeroPaziente + 1);
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded->has_value());
}

TEST_P(CaseRegistrationTest, AnUpdateOfAChartChangedElsewhereSinceItWasLoadedIsRefused) {
    const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
    ASSERT_TRUE(registered.ok()) << registered.error().toStdString();
    Database other;
    ASSERT_TRUE(openRegistry(other));
    // Two workstations load the chart, then both change it.
    const Result<std::optional<StoredCase>> mine = loadCaseByNumber(m_db, registered->numeroPaziente);
    const Result<std::optional<StoredCase>> theirs = loadCaseByNumber(other, registered->numeroPaziente);
    ASSERT_TRUE(mine.ok() && mine->has_value() && theirs.ok() && theirs->has_value());
    CaseChart first = (*mine)->chart;
    first.annotazioni = QStringLiteral("prima");
    CaseChart second = (*theirs)->chart;
    second.p = 2;

    // The last argument is the chart as this workstation loaded it, which the update holds against
    // what is stored now. Here the two still agree, so the change lands.
    const Result<UpdateOutcome> landed = updateCase(m_db, registered->id, first, QString(), (*mine)->chart);
    ASSERT_TRUE(landed.ok()) << landed.error().toStdString();
    EXPECT_EQ(*landed, UpdateOutcome::Updated);
    // The two changes touch different fields, the notes and p, and the second is refused all the
    // same. The second chart still has the old notes, so writing it whole would have wiped
    // "prima".
    const Result<UpdateOutcome> refused = updateCase(other, registered->id, second, QString(), (*theirs)->chart);
    ASSERT_TRUE(refused.ok()) << refused.error().toStdString();
    EXPECT_EQ(*refused, UpdateOutcome::ChangedElsewhere);
    // A refusal must close its transaction too, or this connection would go on holding it while
    // the test reads and updates again.
    EXPECT_FALSE(other.inTransaction());

    const Result<std::optional<StoredCase>> stored = loadCaseByNumber(other, registered->numeroPaziente);
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_EQ((*stored)->chart, first) << "the first update stays whole";
    // Loaded again, the second workstation's change lands over the first one's.
    second = (*stored)->chart;
    second.p = 2;
    // The chart just read is now the base of the comparison. Since second started from it, the
    // stored case ends with both changes, the notes "prima" and p equal to 2.
    const Result<UpdateOutcome> again = updateCase(other, registered->id, second, QString(), (*stored)->chart);
    ASSERT_TRUE(again.ok() && *again == UpdateOutcome::Updated);
    EXPECT_EQ(loadCaseByNumber(m_db, registered->numeroPaziente)->value().chart, second);
}

QO_ON_BOTH_ENGINES(CaseRegistrationTest);

class RegistryUpgradeTest : public RegistryDatabaseTest {
protected:
    // The registry as versions before the unique index made it.
    void makeLegacy() {
        // The unique index gives way to a plain one under the old name. Duplicate numbers can then
        // be inserted, which the current schema would refuse.
        ASSERT_TRUE(m_db.exec(QStringLiteral("DROP INDEX %1; CREATE INDEX IX_Pazienti_NumeroPaziente ON Pazienti "
                                             "(NumeroPaziente)")
                                  .arg(QString::fromLatin1(kPatientNumberIndex))));
    }

    QStringList indexes() {
        // sqlite_master ties this helper to SQLite. The names are sorted so that two lists taken
        // at different times can be compared directly.
        Statement query = m_db.prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Pazienti' ORDER BY name"));
        QStringList names;
        while (query.step() == Statement::Step::Row) {
            names << query.columnText(0).value_or(QString());
        }
        return names;
    }
};

TEST_F(RegistryUpgradeTest, ALegacyRegistryGetsTheUniqueIndexOnce) {
    makeLegacy();
    // A unique index in SQLite takes nulls as different from one another, so the two rows without
    // a number neither count as shared nor stop the upgrade. All four rows must still be there
    // afterwards.
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente) VALUES (1), (2), (NULL), (NULL)")));
    const Status upgraded = ensureUniquePatientNumbers(m_db);
    ASSERT_TRUE(upgraded.ok()) << upgraded.error().toStdString();
    EXPECT_TRUE(indexes().contains(QString::fromLatin1(kPatientNumberIndex)));
    EXPECT_FALSE(indexes().contains(QStringLiteral("IX_Pazienti_NumeroPaziente")));
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 4);
    EXPECT_TRUE(ensureUniquePatientNumbers(m_db).ok()) << "a second run has nothing to do";
    EXPECT_FALSE(m_db.exec(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente) VALUES (2)")));
}

TEST_F(RegistryUpgradeTest, SharedNumbersAreNamedAndNothingChanges) {
    makeLegacy();
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO Pazienti (NumeroPaziente, Nome) VALUES (7, 'a'), (7, 'b'), "
                                         "(3, 'c'), (3, 'd'), (3, 'e'), (9, 'f')")));
    const QStringList before = indexes();
    const Status upgraded = ensureUniquePatientNumbers(m_db);
    ASSERT_FALSE(upgraded.ok());
    // The number 7 is held twice, 3 three times and 9 once. The message lists each shared number
    // once and in ascending order, "3, 7", and leaves 9 out.
    EXPECT_TRUE(upgraded.error().contains(QLatin1String("3, 7"))) << upgraded.error().toStdString();
    EXPECT_FALSE(upgraded.error().contains(u'\n'));
    // A refused upgrade must leave the old index in place: dropping it before finding the
    // duplicates would leave the registry without either.
    EXPECT_EQ(indexes(), before);
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 6);

    // Registration still gives numbers nobody holds.
    const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
    ASSERT_TRUE(registered.ok()) << registered.error().toStdString();
    // The registry still lacks the unique index here, so the engine would accept a duplicate. That
    // the list stays at 3 and 7 shows registerCase itself looking for a free number.
    EXPECT_EQ(*sharedPatientNumbers(m_db), (QList<qint64>{3, 7}));
}

} // namespace
