// The audit trail: every write of the table homes (and of the code that records its own writes) leaves exactly its
// trail rows, in its transaction, with the old and new values of the fields that changed; an update that changes
// nothing and a write that rolls back leave none; the upgrade gives an earlier registry the trail's table.
#include "registry/tables/AuditTrail.h"

#include "core/ProgramFolder.h"
#include "core/platform/PlatformLayer.h"
#include "crypto/CipherProcedures.h"
#include "db/Transaction.h"
#include "registry/CaseRegistration.h"
#include "registry/RegistryBrowser.h"
#include "registry/store/RegistryUpgrade.h"
#include "registry/tables/PatientTable.h"
#include "registry/tables/TracingTable.h"
#include "support/CaseTestSupport.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What a change works on: a registry holding one case with two tracings and an image of the second.
struct Scene {
    Database& db;
    // UpdateChart copies the chart of this case and alters one field, so that nothing else differs
    // from the stored row.
    RegisteredCase registered;
    // The ID of the follow-up's row in Tracciati, not its ordinal: a renumbering changes the
    // ordinal, while the ID still finds the row.
    qint64 followUp = 0;
    qint64 image = 0;
    QString charts;

    // The images folder lies inside the charts folder; deleteTracing and deleteCase take both
    // paths together.
    [[nodiscard]] RegistryFiles files() const { return {charts, charts + QStringLiteral("/immagini")}; }
    // ASSERT_TRUE returns from this function only: after a failed statement the calling change
    // runs on, with the test already marked as failed.
    void exec(const QString& sql) const { ASSERT_TRUE(db.exec(sql)) << db.lastError().toStdString(); }
};

// Each test starts from the same small registry and asks newRows() what its own writes added to
// the trail. The rows left by the preparation lie at or below m_seen and so stay out of the
// answer.
class AuditTrailTest : public RegistryDatabaseTest {
protected:
    // The order matters: the follow-up and the image need the number of the registered case, and
    // m_seen must be read last, after every write of the preparation.
    void SetUp() override {
        RegistryDatabaseTest::SetUp();
        const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
        ASSERT_TRUE(registered.ok()) << registered.error().toStdString();
        m_case = *registered;
        // The follow-up takes ordinal 2, since the registration has already stored the first
        // tracing.
        const Result<NewFollowUp> followUp =
            createFollowUp(m_db, m_case.numeroPaziente, {2, m_case.chart.codicePaziente});
        ASSERT_TRUE(followUp.ok()) << followUp.error().toStdString();
        m_followUp = followUp->tracingId;
        // Plain SQL goes past the audited writes, so this image leaves no trail row. The tests
        // that count the whole history depend on that.
        exec(QStringLiteral("INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, "
                            "PathImmagine) VALUES (%1, 2, 1, 'img1.jpg')")
                 .arg(m_case.numeroPaziente));
        // Read straight after the insert, because another insert on this connection would replace
        // the value.
        m_image = m_db.lastInsertRowId();
        // The preparation leaves three trail rows, two of the registration and one of the
        // follow-up, so in a new registry the mark stands at 3.
        m_seen = lastTrailId();
    }

    void exec(const QString& sql) { ASSERT_TRUE(m_db.exec(sql)) << m_db.lastError().toStdString(); }
    // The scene holds a reference to m_db and copies of the rest, so it must not outlive the
    // fixture. It is built at each call from the current members.
    [[nodiscard]] Scene scene() { return {m_db, m_case, m_followUp, m_image, charts()}; }

    // An empty trail gives 0 through coalesce, below the first ID; a query that yields no row
    // gives -1, which no trail row can have as its ID.
    [[nodiscard]] qint64 lastTrailId() {
        Statement query = m_db.prepare(QStringLiteral("SELECT coalesce(max(ID), 0) FROM RegistroModifiche"));
        return query.step() == Statement::Step::Row ? query.columnInt64(0).value_or(0) : -1;
    }

    // The trail rows written since the last call, oldest first.
    [[nodiscard]] QList<AuditEntry> newRows() {
        // The whole trail is read without a filter and cut by ID here, so the result does not
        // depend on the filters that other tests check.
        const Result<QList<AuditEntry>> all = readAuditTrail(m_db);
        EXPECT_TRUE(all.ok()) << all.error().toStdString();
        QList<AuditEntry> fresh;
        for (const AuditEntry& entry : all.value()) {
            if (entry.id > m_seen) {
                // readAuditTrail gives the newest first, and prepending turns that round: with the
                // mark at 3 and the rows 5, 4, 3, 2, 1, the list becomes 5 and then 4, 5.
                fresh.prepend(entry);
            }
        }
        // Moving the mark makes each call consume its rows: a second call without a write between
        // them returns an empty list.
        m_seen = lastTrailId();
        return fresh;
    }

    // Reduces each row to a text such as "Pazienti update", so that one list comparison checks the
    // number, the kind and the order of the rows.
    [[nodiscard]] static QStringList kinds(const QList<AuditEntry>& entries) {
        QStringList list;
        for (const AuditEntry& entry : entries) {
            list << entry.tabella + u' ' + entry.operazione;
        }
        return list;
    }

    // Text that is not a JSON object becomes an empty object, and a comparison of its fields then
    // fails. The parsed object does not keep the order of the fields, so tests that care about the
    // exact text compare campi itself.
    [[nodiscard]] static QJsonObject fields(const AuditEntry& entry) {
        return QJsonDocument::fromJson(entry.campi.toUtf8()).object();
    }

    [[nodiscard]] QString charts() const { return path(QStringLiteral("grafici")); }

    RegisteredCase m_case;
    qint64 m_followUp = 0;
    qint64 m_image = 0;
    // The highest trail ID already accounted for; SetUp sets it and newRows() moves it on.
    qint64 m_seen = 0;
};

// Dates the follow-up before the first tracing, so that a renumbering gives it ordinal 1 (and its image with it).
void dateFollowUpFirst(const Scene& s) {
    // There is no WHERE clause: the follow-up gets the earlier date and every other tracing in the
    // table the later one. Being plain SQL, the change of dates leaves no trail row, and only the
    // renumbering that follows is recorded.
    s.exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = CASE WHEN ID = %1 THEN '2024-01-01' ELSE "
                          "'2024-02-01' END")
               .arg(s.followUp));
}

struct Change {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    // Returns the status of the write under test, so that a write that fails is reported as such
    // before its trail rows are compared.
    std::function<Status(const Scene&)> write;
    QStringList expected; // "Tabella operazione", oldest first
};

// Each entry runs as a test of its own on a newly prepared registry, so the entries may not rely
// on one another and their order here is free. A new audited write is covered by adding an entry.
const Change kChanges[] = {
    {"RegisterCase",
     [](const Scene& s) {
         CaseChart chart = rossiMariaChart();
         chart.cognome = QStringLiteral("Verdi");
         return registerCase(s.db, chart).status();
     },
     {"Pazienti insert", "Tracciati insert"}},
    {"UpdateChart",
     [](const Scene& s) {
         // Starting from the registered chart leaves the annotations as the difference to be
         // stored. An update without any difference would record no row.
         CaseChart chart = s.registered.chart;
         chart.annotazioni = QStringLiteral("dismenorrea");
         return updateCase(s.db, s.registered.id, chart, QString()).status();
     },
     {"Pazienti update"}},
    {"NewFollowUp",
     [](const Scene& s) {
         // Ordinals 1 and 2 are taken by the tracings of the preparation, so the new one is the
         // third.
         return createFollowUp(s.db, s.registered.numeroPaziente, {3, s.registered.chart.codicePaziente}).status();
     },
     {"Tracciati insert"}},
    {"StoreTracingColumns",
     [](const Scene& s) {
         return updateTracingColumns(s.db, s.followUp, {{QStringLiteral("QO"), 12.5}});
     },
     {"Tracciati update"}},
    {"InsertTracingRow",
     [](const Scene& s) {
         // The row gets a patient number and nothing else; the trail row is expected even though
         // the tracing does not belong to the prepared case.
         return insertTracing(s.db, {{QStringLiteral("NumeroPaziente"), 99}}).status();
     },
     {"Tracciati insert"}},
    {"InsertPatientRow",
     [](const Scene& s) {
         return insertPatient(s.db, {{QStringLiteral("NumeroPaziente"), 99}}).status();
     },
     {"Pazienti insert"}},
    {"RenumberTracingsAndImage",
     [](const Scene& s) {
         // The dates must be turned round first: tracings already in order would be left alone and
         // nothing recorded. Here the follow-up goes from 2 to 1, the first tracing from 1 to 2,
         // and the image follows its tracing, which makes three updates.
         dateFollowUpFirst(s);
         return renumberFollowUps(s.db, s.charts, s.registered.numeroPaziente);
     },
     {"Tracciati update", "Tracciati update", "ImmaginiAllegate update"}},
    {"DeleteTracingWithItsImage",
     [](const Scene& s) { return deleteTracing(s.db, s.files(), s.followUp).status(); },
     {"ImmaginiAllegate delete", "Tracciati delete"}},
    {"DeleteCase",
     [](const Scene& s) { return deleteCase(s.db, s.files(), s.registered.numeroPaziente); },
     {"Tracciati delete", "Tracciati delete", "ImmaginiAllegate delete", "Pazienti delete"}},
    {"ImageWrittenElsewhere",
     [](const Scene& s) {
         // Shows the pattern for code that writes with its own SQL: an insert is recorded after it
         // by its ID; an update needs the rows read before it and compared after it.
         const QString images = QStringLiteral("ImmaginiAllegate");
         // Puts the writes and their trail rows in one transaction. An early return below leaves
         // it without a commit, and both are rolled back together.
         Transaction transaction(s.db);
         s.exec(QStringLiteral("INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, "
                               "PathImmagine) VALUES (%1, 1, 1, 'img2.jpg')")
                    .arg(s.registered.numeroPaziente));
         // The row must exist before it can be recorded, and its ID must be taken before any other
         // insert on the connection.
         if (Status done = auditInsertedRow(s.db, images, s.db.lastInsertRowId()); !done) {
             return done;
         }
         // The old values are gone once the update has run, so the rows are captured first. The
         // same condition picks exactly the row that is updated below.
         const Result<QList<RowImage>> before = auditRowsBefore(s.db, images, QStringLiteral("ID = ?1"), {s.image});
         if (!before) {
             return before.status();
         }
         s.exec(QStringLiteral("UPDATE ImmaginiAllegate SET OrdinaleImmagine = 2 WHERE ID = %1").arg(s.image));
         // Compares the captured rows with what is stored now, which is why it stands after the
         // update and before the commit.
         if (Status done = auditRowsAfter(s.db, images, *before); !done) {
             return done;
         }
         // Without the commit the trail rows would disappear with the writes, and the test would
         // find an empty list.
         return transaction.commit() ? Status::success() : Status::failure(s.db.lastError());
     },
     {"ImmaginiAllegate insert", "ImmaginiAllegate update"}},
};

// Joins the prepared registry of the fixture with one entry of kChanges, which GetParam() returns.
class AuditedWriteTest : public AuditTrailTest, public ::testing::WithParamInterface<Change> {};

TEST_P(AuditedWriteTest, RecordsExactlyItsRows) {
    const Status done = GetParam().write(scene());
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    // The lists must agree in length and order, so a missing row, a row too many or a changed
    // sequence fails alike.
    EXPECT_EQ(kinds(newRows()), GetParam().expected);
}

// The generator names each test after its entry, as in
// EachWrite/AuditedWriteTest.RecordsExactlyItsRows/DeleteCase, so that a failure points to the
// write instead of to an index.
INSTANTIATE_TEST_SUITE_P(EachWrite, AuditedWriteTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST_F(AuditTrailTest, ARowHoldsWhoWhenWhichCaseAndTheOldAndNewValuesOfTheChangedFieldsOnly) {
    // A known moment makes the recorded time exact, seconds included.
    m_clock->set(QDateTime(QDate(2024, 5, 2), QTime(16, 30, 5)));
    // QO goes from null to 12.5, while the patient code is written with the value it already has.
    // Only the first may appear in the row.
    const Status updated = updateTracingColumns(
        m_db, m_followUp,
        {{QStringLiteral("QO"), 12.5}, {QStringLiteral("CodicePaziente"), m_case.chart.codicePaziente}});
    ASSERT_TRUE(updated.ok()) << updated.error().toStdString();
    QList<AuditEntry> rows = newRows();
    ASSERT_EQ(rows.size(), 1);
    // This refers to an element of rows, so every check on it must come before rows is assigned
    // again below.
    const AuditEntry& row = rows[0];
    EXPECT_EQ(row.momento, QStringLiteral("2024-05-02T16:30:05"));
    EXPECT_EQ(row.postazione, hostName());
    EXPECT_EQ(row.utenteSistema, operatingSystemUser());
    EXPECT_FALSE(row.utenteSistema.isEmpty());
    EXPECT_EQ(row.ruoloDatabase, QString()) << "the file engine has no roles";
    EXPECT_EQ(row.tabella, QStringLiteral("Tracciati"));
    EXPECT_EQ(row.idRiga, m_followUp);
    EXPECT_EQ(row.numeroPaziente, m_case.numeroPaziente);
    // The whole text is compared, so one extra field would fail. Each field holds a pair, the old
    // value and then the new one, and null stands for no old value.
    EXPECT_EQ(row.campi, QStringLiteral("{\"QO\":[null,12.5]}")) << "the unchanged code is left out";

    // A renumbering: the old and new ordinal of the image.
    dateFollowUpFirst(scene());
    ASSERT_TRUE(renumberFollowUps(m_db, charts(), m_case.numeroPaziente).ok());
    rows = newRows();
    ASSERT_EQ(rows.size(), 3);
    // The image is the last of the three rows: its tracing ordinal was 2 and is now 1.
    EXPECT_EQ(rows[2].campi, QStringLiteral("{\"OrdinaleTracciato\":[2,1]}"));
    // The follow-up's row comes first. Only its ordinal is looked up, so other fields in that row
    // would not disturb the check.
    EXPECT_EQ(fields(rows[0]).value(QStringLiteral("OrdinaleFollowup")).toArray(), (QJsonArray{2, 1}));

    // A deletion keeps every stored field as its old value.
    ASSERT_TRUE(deleteCase(m_db, scene().files(), m_case.numeroPaziente).ok());
    rows = newRows();
    ASSERT_EQ(rows.size(), 4);
    // The patient is deleted last, after two tracings and the image, and so has index 3.
    const QJsonObject patient = fields(rows[3]);
    EXPECT_EQ(patient.value(QStringLiteral("Nome")).toArray(), (QJsonArray{QStringLiteral("Maria"), QJsonValue()}));
    EXPECT_EQ(patient.value(QStringLiteral("NumeroPaziente")).toArray(),
              (QJsonArray{m_case.numeroPaziente, QJsonValue()}));
    EXPECT_FALSE(patient.contains(QStringLiteral("ID"))) << "the row's ID is IDRiga";
    EXPECT_FALSE(patient.contains(QStringLiteral("CodiceCliente"))) << "a null field is no value";
    // The history outlives the case.
    const Result<QList<AuditEntry>> history = readAuditTrail(m_db, {m_case.numeroPaziente, std::nullopt});
    ASSERT_TRUE(history.ok());
    EXPECT_EQ(history->size(), 7 + 4) << "registration (2), follow-up, update, renumbering (3), deletion (4)";
    // The latest write was the deletion of the case, so a deletion must head the list.
    EXPECT_EQ(history->first().operazione, QStringLiteral("delete")) << "newest first";
}

TEST_F(AuditTrailTest, TheEncipheredSurnameIsRecordedAsStored) {
    const Result<QList<AuditEntry>> history = readAuditTrail(m_db, {m_case.numeroPaziente, std::nullopt});
    ASSERT_TRUE(history.ok());
    // The listing runs from the newest to the oldest, so its last entry is the first write of the
    // registration, the patient's row.
    const AuditEntry& registration = history->last();
    ASSERT_EQ(registration.tabella, QStringLiteral("Pazienti"));
    const QJsonArray cognome = fields(registration).value(QStringLiteral("Cognome")).toArray();
    // Index 1 is the new value of the pair. The comparison needs CifraTesto to give the same
    // result each time for the same text.
    EXPECT_EQ(cognome.at(1).toString(), CifraTesto(QStringLiteral("Rossi")));
    // Guards the check above, which would also pass if the enciphering returned its input
    // unchanged.
    EXPECT_NE(cognome.at(1).toString(), QStringLiteral("Rossi"));

    CaseChart renamed = m_case.chart;
    renamed.cognome = QStringLiteral("Rossini");
    ASSERT_TRUE(updateCase(m_db, m_case.id, renamed, QString()).ok());
    const QList<AuditEntry> rows = newRows();
    ASSERT_EQ(rows.size(), 1);
    // Both halves of the pair are enciphered, the old surname as well as the new one.
    EXPECT_EQ(fields(rows[0]).value(QStringLiteral("Cognome")).toArray(),
              (QJsonArray{CifraTesto(QStringLiteral("Rossi")), CifraTesto(QStringLiteral("Rossini"))}));
}

TEST_F(AuditTrailTest, AnUpdateThatChangesNothingRecordsNothing) {
    // Stores the site code once, so that the later save with the same code has nothing left to
    // change.
    ASSERT_TRUE(updateCase(m_db, m_case.id, m_case.chart, QStringLiteral("SEDE")).ok());
    EXPECT_EQ(kinds(newRows()), QStringList{QStringLiteral("Pazienti update")}) << "the site code was stored";

    // Moves the clock so that the later save really has another moment to store; with the clock
    // standing still, the test could not show that this field alone records nothing.
    m_clock->advance(3600);
    // The follow-up already has ordinal 2, so the write succeeds and changes no value.
    ASSERT_TRUE(updateTracingColumns(m_db, m_followUp, {{QStringLiteral("OrdinaleFollowup"), 2}}).ok());
    // Saved again as it is: only the moment of the last update moves.
    ASSERT_TRUE(updateCase(m_db, m_case.id, m_case.chart, QStringLiteral("SEDE")).ok());
    ASSERT_TRUE(renumberFollowUps(m_db, charts(), m_case.numeroPaziente).ok()) << "already in order";
    // One check covers the three writes since the last call of newRows().
    EXPECT_TRUE(newRows().isEmpty());
}

TEST_F(AuditTrailTest, AWriteThatRollsBackRecordsNothingAndAWriteThatCannotBeRecordedFails) {
    {
        Transaction transaction(m_db);
        // Both writes report success inside the open transaction; it is the missing commit at the
        // end of the block that takes away their rows and their trail.
        ASSERT_TRUE(updateTracingColumns(m_db, m_followUp, {{QStringLiteral("QO"), 1}}).ok());
        ASSERT_TRUE(insertPatient(m_db, {{QStringLiteral("NumeroPaziente"), 99}}).ok());
    } // rolled back
    EXPECT_TRUE(newRows().isEmpty());

    // A registration that fails half-way (its first tracing) leaves neither rows nor trail.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Tracciati BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(registerCase(m_db, rossiMaria()).ok());
    // The one patient left is that of the preparation: the patient row written before the refused
    // tracing has been undone.
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1);
    EXPECT_TRUE(newRows().isEmpty());
    // The trigger goes away before the next part, so that the missing table is the only obstacle
    // left there.
    exec(QStringLiteral("DROP TRIGGER refuse"));

    // No change goes unrecorded: without the trail's table the write itself fails.
    exec(QStringLiteral("ALTER TABLE RegistroModifiche RENAME TO Altrove"));
    EXPECT_FALSE(updateTracingColumns(m_db, m_followUp, {{QStringLiteral("QO"), 2}}).ok());
    // Deleting a case touches several tables; the check of the patient count below shows that none
    // of it stays half done there.
    EXPECT_FALSE(deleteCase(m_db, scene().files(), m_case.numeroPaziente).ok());
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1);
    Statement qo = m_db.prepare(QStringLiteral("SELECT QO FROM Tracciati WHERE ID = ?1"));
    ASSERT_TRUE(qo.bindInt(1, m_followUp) && qo.step() == Statement::Step::Row);
    // Still null: neither the value 1 that was rolled back nor the value 2 that could not be
    // recorded has reached the row.
    EXPECT_TRUE(qo.isNull(0));
}

TEST_F(AuditTrailTest, TheUpgradeGivesAnEarlierRegistryTheTrailOnce) {
    // Taken from a newly created registry and used as the model for the table that the upgrade
    // makes after the drop.
    const std::optional<QStringList> columns = m_db.columnNames(QStringLiteral("RegistroModifiche"));
    ASSERT_TRUE(columns.has_value());
    EXPECT_EQ(*columns, QString::fromLatin1("ID Momento Postazione UtenteSistema RuoloDatabase Tabella IDRiga "
                                            "Operazione NumeroPaziente Campi")
                            .split(u' '));
    exec(QStringLiteral("DROP TABLE RegistroModifiche"));
    ASSERT_TRUE(ensureAuditTrail(m_db).ok());
    EXPECT_EQ(m_db.columnNames(QStringLiteral("RegistroModifiche")), columns) << "as a new registry has it";
    // The recreated table starts without rows, so its IDs may begin again at 1. The mark of 3 from
    // the old table would hide them.
    m_seen = 0;
    ASSERT_TRUE(updateTracingColumns(m_db, m_followUp, {{QStringLiteral("QO"), 3}}).ok());
    // Runs with one row already in the table: recreating or emptying it would lose that row and
    // give 0 below.
    ASSERT_TRUE(ensureAuditTrail(m_db).ok());
    EXPECT_EQ(newRows().size(), 1) << "a second run keeps the trail";
}

TEST_F(AuditTrailTest, TheListingFiltersByCaseAndDayNewestFirst) {
    m_clock->set(QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    // The preparation used trail IDs 1 to 3. This registration adds 4 and 5, and the update below,
    // for the first case again, adds 6.
    const qint64 other = registerNamedCase(m_db, QStringLiteral("Verdi"));
    ASSERT_TRUE(updateTracingColumns(m_db, m_followUp, {{QStringLiteral("QO"), 3}}).ok());

    // Returns the IDs in the order of the listing, so each comparison below checks both the
    // selection and the order.
    const auto ids = [this](const AuditFilter& filter) {
        const Result<QList<AuditEntry>> entries = readAuditTrail(m_db, filter);
        EXPECT_TRUE(entries.ok()) << entries.error().toStdString();
        QList<qint64> list;
        for (const AuditEntry& entry : entries.value()) {
            list << entry.id;
        }
        return list;
    };
    EXPECT_EQ(ids({}), (QList<qint64>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(ids({m_case.numeroPaziente, std::nullopt}), (QList<qint64>{6, 3, 2, 1}));
    EXPECT_EQ(ids({other, std::nullopt}), (QList<qint64>{5, 4}));
    // The day given is itself included: rows 4 to 6 were written at 8:00 on it.
    EXPECT_EQ(ids({std::nullopt, QDate(2024, 6, 1)}), (QList<qint64>{6, 5, 4}));
    // Both conditions apply together: of the first case's rows 6, 3, 2 and 1, only 6 is recent
    // enough.
    EXPECT_EQ(ids({m_case.numeroPaziente, QDate(2024, 6, 1)}), (QList<qint64>{6}));
    EXPECT_TRUE(ids({std::nullopt, QDate(2024, 6, 2)}).isEmpty());
}

TEST(AuditFields, ShowEachFieldOldToNewInTheTablesOrder) {
    const QString campi = QStringLiteral(
        "{\"QO\":[null,12.5],\"NumeroPaziente\":[7,8],\"GrafoBase\":[null,{\"bytes\":120,\"sha256\":\"ab\"}],"
        "\"Nome\":[\"Maria\",null]}");
    // The columns given set the order of the lines, whatever the order in the JSON. GrafoBase is
    // not among them and still appears, after the others. A binary value shows its size and not
    // its hash.
    EXPECT_EQ(auditFieldLines(campi, {QStringLiteral("NumeroPaziente"), QStringLiteral("Nome"), QStringLiteral("QO")}),
              (QStringList{QStringLiteral("NumeroPaziente: 7 -> 8"), QStringLiteral("Nome: Maria -> (vuoto)"),
                           QStringLiteral("QO: (vuoto) -> 12.5"), QStringLiteral("GrafoBase: (vuoto) -> [120 byte]")}));
    // Text that cannot be parsed comes back as a single line instead of being dropped.
    EXPECT_EQ(auditFieldLines(QStringLiteral("non JSON")), QStringList{QStringLiteral("non JSON")});

    AuditEntry entry;
    entry.id = 1;
    entry.momento = QStringLiteral("2024-03-07T09:05:04");
    entry.tabella = QStringLiteral("Pazienti");
    entry.operazione = QStringLiteral("update");
    // The surrounding commas and quotes test two layers: JSON puts a backslash before an inner
    // quote, then CSV doubles each quote and encloses the whole field.
    entry.campi = QStringLiteral("{\"Nome\":[\"Maria\",\"Anna, detta \\\"Annina\\\"\"]}");
    // Values never set leave empty cells, except the row ID, which is written as 0. Lines end in
    // CR LF, the last one too.
    EXPECT_EQ(auditTrailCsv({entry}),
              QByteArray("ID,Momento,Postazione,UtenteSistema,RuoloDatabase,Tabella,IDRiga,Operazione,NumeroPaziente,"
                         "Campi\r\n1,2024-03-07T09:05:04,,,,Pazienti,0,update,,"
                         "\"{\"\"Nome\"\":[\"\"Maria\"\",\"\"Anna, detta \\\"\"Annina\\\"\"\"\"]}\"\r\n"));
}

// ---- qotarn-tool audit

class AuditCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(MakeProgramFolder(home(), error)) << error.toStdString();
    }

    [[nodiscard]] QString home() const { return m_dir.filePath(QStringLiteral("home")); }

    // Each call replaces casi.csv and imports it through the tool itself, so the trail rows come
    // from the same path that a user's import takes.
    void import(const QByteArray& rows) {
        const QString file = m_dir.filePath(QStringLiteral("casi.csv"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray("Cognome,Nome,MedicoIntervista,DataDiNascita\n") + rows);
        // Closing writes out the buffered bytes before the tool opens the file.
        out.close();
        const ToolRun run = runTool(&runQotarnTool, {QStringLiteral("import"), QStringLiteral("--home"), home(), file});
        ASSERT_EQ(run.code, 0) << run.err;
    }

    [[nodiscard]] ToolRun audit(const QStringList& options = {}) {
        return runTool(&runQotarnTool,
                       QStringList{QStringLiteral("audit"), QStringLiteral("--home"), home()} + options);
    }

    QTemporaryDir m_dir;
    ScopedFixedClock m_clock;
};

TEST_F(AuditCommandTest, ListsTheTrailNewestFirstByCaseAndDayOrAsCsv) {
    import("Rossi,Maria,Dott,15/06/1988\n");
    // Moved between the two imports, so that their rows carry different days for the order and the
    // day filter to tell apart.
    m_clock->set(QDateTime(QDate(2025, 1, 10), QTime(12, 0)));
    import("Bianchi,Anna,Dott,01/01/1990\n");

    ToolRun run = audit();
    ASSERT_EQ(run.code, 0) << run.err;
    // Each imported case leaves two rows, its patient and its first tracing, so two cases make
    // four changes.
    EXPECT_NE(run.out.find("4 changes\n"), std::string::npos) << run.out;
    EXPECT_LT(run.out.find("2025-01-10T12:00:00"), run.out.find("2024-03-07T09:05:04")) << run.out;
    EXPECT_NE(run.out.find("Pazienti"), std::string::npos);
    EXPECT_NE(run.out.find(CifraTesto(QStringLiteral("Rossi")).toStdString()), std::string::npos)
        << "the surname as stored, enciphered";

    // Day first, so this is 10 January, the day of the second import, which is included. The next
    // run gives its date in ISO form.
    run = audit({QStringLiteral("--since"), QStringLiteral("10/01/2025")});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("2 changes\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("2024-03-07"), std::string::npos) << run.out;
    run = audit({QStringLiteral("--since"), QStringLiteral("2025-01-11")});
    EXPECT_NE(run.out.find("0 changes\n"), std::string::npos) << run.out;

    const QString csv = m_dir.filePath(QStringLiteral("traccia.csv"));
    run = audit({QStringLiteral("--csv"), csv});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("4 changes written to"), std::string::npos) << run.out;
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    // The file ends with a line break, so splitting adds an empty piece: 1 + 4 + 1 = 6.
    ASSERT_EQ(lines.size(), 6) << "header, four rows, the last line end";
    EXPECT_TRUE(lines[0].startsWith("ID,Momento,Postazione,UtenteSistema,RuoloDatabase,Tabella,IDRiga,Operazione,"));
    // The oldest row is Rossi's registration: its patient number is the case to list.
    const QList<QByteArray> oldest = lines[4].split(',');
    ASSERT_GT(oldest.size(), 8);
    // NumeroPaziente is the ninth column. Splitting at plain commas reaches it because Campi,
    // whose JSON has commas of its own, is the last column.
    const QString rossi = QString::fromLatin1(oldest[8]);
    run = audit({QStringLiteral("--case"), rossi});
    EXPECT_NE(run.out.find("2 changes\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("2025-01-10"), std::string::npos) << run.out;
}

TEST_F(AuditCommandTest, RefusesABadOptionOrAnOutputOfTheInstallation) {
    EXPECT_EQ(audit({QStringLiteral("--since"), QStringLiteral("ieri")}).code, 1);
    EXPECT_EQ(audit({QStringLiteral("--case"), QStringLiteral("dodici")}).code, 1);
    // The target lies inside the program folder, where the command must refuse to write its CSV.
    const QString inside = QDir(home()).filePath(QStringLiteral("SYSTEM/traccia.csv"));
    const ToolRun run = audit({QStringLiteral("--csv"), inside});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    // The refusal has to come before the file is opened, or an empty file would be left behind.
    EXPECT_FALSE(QFile::exists(inside));

    const ToolRun help = runTool(&runQotarnTool, {QStringLiteral("--help")});
    EXPECT_NE(help.out.find("  audit "), std::string::npos) << help.out;
}

} // namespace
