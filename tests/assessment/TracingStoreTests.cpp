// The tracing record in a registry file: selecting a patient's tracings, the register command's checks and texts,
// and storing a registration with its chart files in one transaction.
#include "assessment/TracingSheet.h"
#include "assessment/TracingStore.h"
#include "db/Database.h"
#include "registry/store/RegistrySchema.h"
#include "support/ProgramFolderTest.h"
#include "support/QtPrinters.h"
#include "support/RegistryFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace registry_rows;

// A file that can't be opened gives the same empty array as an empty file. The tests below compare
// with non-empty bytes, so a missing chart file still fails them.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The registry m_db and the folder m_dir are inherited. The tests follow the register command's
// own path: selected() reads a row, registration() builds what is to be stored, and
// AssegnaRecordSetDelTracciatoPuntato gets both. The row handed in is therefore a snapshot, and
// what happens to the table between reading and storing decides the outcome.
class TracingStoreTest : public RegistryFileTest {
protected:
    // Root folder handed to the store, which puts the chart files under grafiqo/ in it.
    [[nodiscard]] QString system() const { return m_dir.path(); }

    // A registration with the sheet's scores for a few answers.
    [[nodiscard]] static TracingRegistration registration(const QByteArray& radial, const QByteArray& group) {
        TracingSheet sheet;
        sheet.AzzeraInterfaccia();
        sheet.setValue(Control::SliderIDM, 8);
        sheet.setValue(Control::hs2, 6);
        sheet.setValue(Control::hsvm3, 4);
        sheet.setChecked(examSelection(1), true);
        sheet.setChecked(resultCheck(1), true);
        // The scores start out empty here and are filled from the sheet on the next line, after
        // the answers have been set.
        TracingRegistration stored{{}, QDate(2024, 3, 5), QStringLiteral("Clinica Ostetrica"), radial, group};
        sheet.storeScoresInto(stored.scores);
        return stored;
    }

    // Reads one tracing as the store expects to receive it. The checks are EXPECT because a
    // function that returns a value can't use ASSERT; on an error or an empty list the caller gets
    // an empty TracingRow instead of a read past the result.
    [[nodiscard]] TracingRow selected(qint64 patient, int ordinal) {
        const Result<QList<TracingRow>> rows = PuntaADOControlloTracciato(m_db, patient, ordinal);
        EXPECT_TRUE(rows.ok()) << rows.error().toStdString();
        EXPECT_EQ(rows.ok() ? rows->size() : 0, 1);
        return rows.ok() && !rows->isEmpty() ? rows->front() : TracingRow();
    }
};

// Ordinal 0 asks for the patient's whole list, another ordinal for that one tracing. The expected
// list 3, 2, 1 runs from the undated tracing through November 2023 to May 2024.
TEST_F(TracingStoreTest, SelectsThePatientsTracingsUndatedFirstOrOneByItsOrdinal) {
    insertTracing(m_db, 154, 1, QStringLiteral("ROSMAR34"), QDate(2024, 5, 2));
    insertTracing(m_db, 154, 2, QStringLiteral("ROSMAR34"), QDate(2023, 11, 20));
    insertTracing(m_db, 154, 3, QStringLiteral("ROSMAR34"));
    // Another patient's tracing with the earliest date of the four: it would turn up in the list
    // if the selection did not keep to patient 154.
    insertTracing(m_db, 77, 1, QStringLiteral("BIAANN50"), QDate(2022, 1, 1));

    const Result<QList<TracingRow>> all = PuntaADOControlloTracciato(m_db, 154, 0);
    ASSERT_TRUE(all.ok()) << all.error().toStdString();
    EXPECT_EQ(followUpLines(*all), (QStringList{QStringLiteral("3 - n.r."), QStringLiteral("2 - 20/11/2023"),
                                                QStringLiteral("1 - 02/05/2024")}));

    const TracingRow second = selected(154, 2);
    EXPECT_EQ(second.value(u"DataTracciato"), QVariant(QDate(2023, 11, 20)));
    // The time stamp comes from the insertTracing helper, not from this test; later tests rely on
    // the same value to show that a registration leaves it alone.
    EXPECT_EQ(second.value(u"DataUltimoAggiornamento"), QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 0))));
    EXPECT_EQ(second.value(u"CodicePaziente").toString(), QStringLiteral("ROSMAR34"));
    EXPECT_EQ(patientNumberTip(second), QStringLiteral("N.Paz. : 154"));
    // The selected row carries no radial chart bytes, so tests that need them read the column from
    // the table with storedColumn.
    EXPECT_FALSE(second.contains(u"GrafoBase"));

    // An ordinal that doesn't exist is a successful selection with an empty list. A failed Result
    // is kept for errors of the database, as the dropped table below shows.
    const Result<QList<TracingRow>> none = PuntaADOControlloTracciato(m_db, 154, 9);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->isEmpty());

    ASSERT_TRUE(m_db.exec(QStringLiteral("DROP TABLE Tracciati")));
    const Result<QList<TracingRow>> failed = PuntaADOControlloTracciato(m_db, 154, 1);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(tracingAccessFailedText(154, failed.error()),
              QStringLiteral("ACCESSO DATI AL TRACCIATO [154] NON RIUSCITO\r\n") + failed.error());
}

// Follows one registration into each place it is stored: the score columns, the date and clinic,
// the two chart files, their paths and their bytes in the row. A second registration then has to
// replace the first.
TEST_F(TracingStoreTest, RegistrationStoresTheColumnsAndBothChartFilesIntoTheRow) {
    const qint64 id = insertTracing(m_db, 154, 2, QStringLiteral("ROSMAR34"));
    const TracingRow current = selected(154, 2);
    const TracingRegistration stored = registration("<svg>radial</svg>", "<svg>group</svg>");

    // The result reports two things apart: ok() for the database and chartFilesError for the
    // files. A store can succeed with that text filled, so both are checked.
    const Result<StoredTracing> done = AssegnaRecordSetDelTracciatoPuntato(m_db, system(), current, stored);
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    EXPECT_TRUE(done->chartFilesError.isEmpty());

    // Every score column as the sheet gave it; the column IS too.
    for (const QString& column : stored.scores.columns()) {
        const QVariant expected = stored.scores.value(column);
        const QVariant actual = storedColumn(m_db, id, column);
        // Booleans are stored as 1 or 0 and are compared as integers. The other scores are
        // compared as doubles, so it makes no difference whether the column hands back an integer
        // or a real.
        if (expected.typeId() == QMetaType::Bool) {
            EXPECT_EQ(actual.toLongLong(), expected.toBool() ? 1 : 0) << column.toStdString();
        } else {
            EXPECT_EQ(actual.toDouble(), expected.toDouble()) << column.toStdString();
        }
    }
    // The loop compares the row with the sheet's own scores and would pass over a column missing
    // from them. This literal pins one result for the fixed answers independently of that list.
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("IS")).toDouble(), 2.5);
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("DataTracciato")).toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("CodiceCliente")).toString(), QStringLiteral("Clinica Ostetrica"));

    // File names are built from ordinal and patient number, here 2 and 154. The extension tells
    // the radial chart (GGB) from the group chart (GGV).
    const QString radial = QDir(system()).filePath(QStringLiteral("grafiqo/2-154.GGB"));
    const QString group = QDir(system()).filePath(QStringLiteral("grafiqo/2-154.GGV"));
    EXPECT_EQ(fileBytes(radial), QByteArray("<svg>radial</svg>"));
    EXPECT_EQ(fileBytes(group), QByteArray("<svg>group</svg>"));
    // The row keeps the path with the platform's separators, while QDir builds it with forward
    // slashes; hence the conversion before comparing.
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("fileGrafoBase")).toString(), QDir::toNativeSeparators(radial));
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("fileGrafoVenn")).toString(), QDir::toNativeSeparators(group));
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("GrafoBase")).toByteArray(), QByteArray("<svg>radial</svg>"));
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("GrafoVenn")).toByteArray(), QByteArray("<svg>group</svg>"));
    // What the register command does not write stays.
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("DataUltimoAggiornamento")).toString(),
              QStringLiteral("2024-03-01T10:00:00"));
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("CodicePaziente")).toString(), QStringLiteral("ROSMAR34"));

    // Registered again from the row as the first registration left it: the files are replaced.
    ASSERT_TRUE(AssegnaRecordSetDelTracciatoPuntato(m_db, system(), selected(154, 2),
                                                    registration("<svg>2</svg>", "<svg>3</svg>"))
                    .ok());
    // The second store needed a newly selected row. The one in current still holds the values from
    // before the first registration, and storing from it would count as a change made elsewhere.
    EXPECT_EQ(fileBytes(radial), QByteArray("<svg>2</svg>"));
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("GrafoVenn")).toByteArray(), QByteArray("<svg>3</svg>"));
}

// Each case reads the row, changes the table behind its back and then stores from the stale row.
// The store must notice the difference, write neither row nor files, and report it through
// changedElsewhere in a successful result.
TEST_F(TracingStoreTest, ARowStoredOrRenumberedElsewhereSinceItWasReadIsNotOverwritten) {
    const qint64 id = insertTracing(m_db, 154, 2, QStringLiteral("ROSMAR34"));
    const QString radial = QDir(system()).filePath(QStringLiteral("grafiqo/2-154.GGB"));
    // The statements need no WHERE because the table holds this one tracing. The deletion has to
    // stay last: the other cases need the row, and the restoring UPDATE can't bring it back.
    const struct {
        const char* change;
        const char* sql;
    } elsewhere[] = {
        {"another workstation registered it", "UPDATE Tracciati SET QO = 12.5, DataTracciato = '2024-03-04'"},
        {"a deletion renumbered it", "UPDATE Tracciati SET OrdinaleFollowup = 1"},
        {"it was deleted", "DELETE FROM Tracciati"},
    };
    for (const auto& c : elsewhere) {
        SCOPED_TRACE(c.change);
        // Must be read before the change below, so that it holds what the user would have seen. It
        // also relies on the previous case having put ordinal 2 back.
        const TracingRow current = selected(154, 2);
        ASSERT_TRUE(m_db.exec(QString::fromLatin1(c.sql)));
        // Snapshot taken after the foreign change and before the store. In the first case it holds
        // QO 12.5, ordinal 2 and 2024-03-04, which must survive; after the deletion there is no
        // row and the list stays empty.
        Statement before = m_db.prepare(QStringLiteral("SELECT QO, OrdinaleFollowup, DataTracciato FROM Tracciati"));
        const bool there = before.step() == Statement::Step::Row;
        const QVariantList stored =
            there ? QVariantList{before.value(0), before.value(1), before.value(2)} : QVariantList{};

        const Result<StoredTracing> done =
            AssegnaRecordSetDelTracciatoPuntato(m_db, system(), current, registration("r", "g"));
        ASSERT_TRUE(done.ok()) << done.error().toStdString();
        EXPECT_TRUE(done->changedElsewhere);
        // The comparison has to come before the files are written, because rolling back the
        // database would not remove a file from the disk.
        EXPECT_FALSE(QFile::exists(radial)) << "no chart file written";
        // Giving up early must still end the transaction; one left open would carry over into the
        // restoring UPDATE and the next case.
        EXPECT_FALSE(m_db.inTransaction());
        if (there) {
            EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("QO")), stored[0]);
            EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("OrdinaleFollowup")), stored[1]);
            EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("DataTracciato")), stored[2]);
            EXPECT_TRUE(storedColumn(m_db, id, QStringLiteral("GrafoBase")).isNull());
            // Restored for the next case.
            ASSERT_TRUE(m_db.exec(QStringLiteral("UPDATE Tracciati SET QO = NULL, DataTracciato = NULL, "
                                                 "OrdinaleFollowup = 2")));
        }
    }

    // What the companion panels opened over the tracing write (surgery, treatments) is no change of what the
    // register command writes: the store goes ahead.
    insertTracing(m_db, 155, 1, QStringLiteral("ROSMAR34"));
    // Read before the companion columns change, as in the cases above, so the stored row does
    // differ from this one. Patient 155 is used because the last case deleted the row of patient
    // 154.
    const TracingRow current = selected(155, 1);
    ASSERT_TRUE(m_db.exec(QStringLiteral("UPDATE Tracciati SET NoteChirurgia = 'laparoscopia', "
                                         "PeriodoAnaloghi = '3 mesi' WHERE NumeroPaziente = 155")));
    const Result<StoredTracing> done =
        AssegnaRecordSetDelTracciatoPuntato(m_db, system(), current, registration("r", "g"));
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    // The comparison must therefore not cover the whole row: a difference in NoteChirurgia or
    // PeriodoAnaloghi alone does not stop a registration.
    EXPECT_FALSE(done->changedElsewhere);
}

// In SQLite, RAISE(ABORT) undoes the statement that fired the trigger but leaves earlier ones of
// the same transaction in place. The scores disappear only if the store rolls back the whole
// transaction after the error.
TEST_F(TracingStoreTest, AFailureOfTheDatabaseLeavesTheWholeRowAsItWas) {
    const qint64 id = insertTracing(m_db, 154, 1, QStringLiteral("ROSMAR34"));
    const TracingRow current = selected(154, 1);
    // The scores are written, then storing the radial chart's bytes fails: nothing of it may remain.
    ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF GrafoBase ON Tracciati "
                                         "BEGIN SELECT RAISE(ABORT, 'GrafoBase refused'); END")));
    const Result<StoredTracing> failed =
        AssegnaRecordSetDelTracciatoPuntato(m_db, system(), current, registration("r", "g"));
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().contains(QStringLiteral("GrafoBase refused"))) << failed.error().toStdString();
    // Samples of each group the registration writes: scores, date, file path and chart bytes. They
    // were null before the store, so null afterwards means that nothing remained.
    for (const char* column : {"QO", "IDM", "DataTracciato", "fileGrafoBase", "GrafoVenn", "GrafoBase"}) {
        EXPECT_TRUE(storedColumn(m_db, id, QString::fromLatin1(column)).isNull()) << column;
    }

    // A row that is gone is never a success; no row selected is a failure.
    ASSERT_TRUE(m_db.exec(QStringLiteral("DROP TRIGGER refuse")));
    ASSERT_TRUE(m_db.exec(QStringLiteral("DELETE FROM Tracciati")));
    const Result<StoredTracing> gone =
        AssegnaRecordSetDelTracciatoPuntato(m_db, system(), current, registration("r", "g"));
    // Either answer is accepted for a deleted row, an error or changedElsewhere. The order of the
    // test matters: gone is dereferenced only once it is known to be ok.
    EXPECT_TRUE(!gone.ok() || gone->changedElsewhere);
    EXPECT_FALSE(AssegnaRecordSetDelTracciatoPuntato(m_db, system(), TracingRow(), registration("r", "g")).ok());
}

// Chart files are secondary to the row. When one can't be written, the store still succeeds and
// keeps the bytes in the database, and chartFilesError tells what went wrong on disk.
TEST_F(TracingStoreTest, ChartFilesThatCannotBeWrittenAreToldAndTheRowTakesTheChartsAllTheSame) {
    const qint64 id = insertTracing(m_db, 154, 1, QStringLiteral("ROSMAR34"));
    const TracingRow current = selected(154, 1);
    // This first store creates the grafiqo folder and the radial file that the next steps take
    // away.
    ASSERT_TRUE(AssegnaRecordSetDelTracciatoPuntato(m_db, system(), current, registration("first", "first")).ok());
    const QString radial = QDir(system()).filePath(QStringLiteral("grafiqo/1-154.GGB"));
    // A folder that stands where the radial chart's file must be written.
    ASSERT_TRUE(QFile::remove(radial));
    // With a directory of that name in place, opening the path as a file for writing fails,
    // whatever the user's permissions are.
    ASSERT_TRUE(QDir(system()).mkpath(QStringLiteral("grafiqo/1-154.GGB")));
    // Clears the score so that a value above 1 afterwards can only come from the second
    // registration. The row is selected again after this line; the earlier one would no longer
    // match.
    ASSERT_TRUE(m_db.exec(QStringLiteral("UPDATE Tracciati SET QO = 0")));

    const Result<StoredTracing> stored =
        AssegnaRecordSetDelTracciatoPuntato(m_db, system(), selected(154, 1), registration("second", "second"));
    ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
    EXPECT_TRUE(stored->chartFilesError.contains(QStringLiteral("1-154.GGB"))) << stored->chartFilesError.toStdString();
    EXPECT_GT(storedColumn(m_db, id, QStringLiteral("QO")).toDouble(), 1.0);
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("GrafoBase")).toByteArray(), QByteArray("second"));
    // The group chart reaches the row too, although the radial file failed.
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("GrafoVenn")).toByteArray(), QByteArray("second"));

    // No chart folder at all (a file in its place): the row still takes its charts.
    ASSERT_TRUE(QDir(QDir(system()).filePath(QStringLiteral("grafiqo"))).removeRecursively());
    // A plain file named grafiqo keeps the folder from being created, so neither chart file has a
    // place to go.
    writeBytes(QDir(system()).filePath(QStringLiteral("grafiqo")), "not a folder");
    const Result<StoredTracing> noFolder =
        AssegnaRecordSetDelTracciatoPuntato(m_db, system(), selected(154, 1), registration("third", "third"));
    ASSERT_TRUE(noFolder.ok());
    EXPECT_FALSE(noFolder->chartFilesError.isEmpty());
    EXPECT_EQ(storedColumn(m_db, id, QStringLiteral("GrafoBase")).toByteArray(), QByteArray("third"));
}

// An unknown patient is no error: value() succeeds and holds an empty optional, which
// checkRegistration accepts as its last argument.
TEST_F(TracingStoreTest, FirstInterviewDateOfThePatient) {
    insertPatient(m_db, 154, QStringLiteral("ROSMAR34"), QDate(2024, 2, 10));
    EXPECT_EQ(firstInterviewDate(m_db, 154).value(), QDate(2024, 2, 10));
    EXPECT_FALSE(firstInterviewDate(m_db, 999).value().has_value());
}

// The checks run in a fixed order and the first that fails decides: index, then missing date, then
// the comparison with the first interview.
TEST(TracingRegistration, ChecksOfTheRegisterCommandInTheirOrder) {
    const QDate interview(2024, 2, 10);
    struct Case {
        double index;
        std::optional<QDate> date;
        bool editable;
        RegistrationCheck expected;
    };
    // The index passes from 1.00 on, so 0.99 is refused. The second case lacks both index and date
    // and must report the index, which proves the order. A date on the interview day, 10 February,
    // is accepted; the day before it is not.
    const Case cases[] = {
        {0.99, QDate(2024, 3, 5), true, RegistrationCheck::IndexNotComputed},
        {0.0, std::nullopt, true, RegistrationCheck::IndexNotComputed},
        {1.00, std::nullopt, true, RegistrationCheck::DateMissing},
        {1.00, QDate(2024, 2, 10), true, RegistrationCheck::Ok},
        {45.5, QDate(2024, 2, 9), true, RegistrationCheck::DateBeforeFirstInterview},
        // A stored tracing's date editor is disabled: never asked.
        {45.5, QDate(2024, 2, 9), false, RegistrationCheck::Ok},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkRegistration(c.index, c.date, c.editable, interview), c.expected) << c.index;
    }
    // Without a known first interview there is nothing to compare with, so even a date in 2001
    // passes.
    EXPECT_EQ(checkRegistration(5, QDate(2001, 1, 1), true, std::nullopt), RegistrationCheck::Ok);

    // The untouched mask, a day that doesn't exist and a half-typed month all give no date, which
    // checkRegistration then sees as missing. The last example fixes the order as day first: 05/03
    // is 5 March.
    EXPECT_EQ(parseTracingDate(kEmptyDateMask), std::nullopt);
    EXPECT_EQ(parseTracingDate(u"31/02/2024"), std::nullopt);
    EXPECT_EQ(parseTracingDate(u"12/0_/2024"), std::nullopt);
    EXPECT_EQ(parseTracingDate(u"05/03/2024"), QDate(2024, 3, 5));
}

// The texts are compared character by character, including the CRLF pairs that shape the message,
// so a change of wording or line breaks must be made here as well.
TEST(TracingRegistration, TheSystemsTexts) {
    EXPECT_EQ(kIndexNotComputedText, u"ATTENZIONE, Valore di Varenta non calcolato!");
    EXPECT_EQ(
        dateMissingText(),
        QStringLiteral("Desolato, ma non è possibile registrare un tracciato senza compilare la data alla quale si "
                       "riferisce la corrente valutazione, grazie\r\n\r\n\r\n\r\nNOTA : la data di intervento è "
                       "comuque facoltativa!"));
    EXPECT_EQ(dateBeforeFirstInterviewText(),
              QStringLiteral("AVVISO AL MEDICO!\r\n\r\nOrdinariamente non è plausibile registrare un tracciato con una "
                             "data precedente a quella di prima intervista!\r\n\r\nTuttavia è possibile che si intenda "
                             "registrare dati di cartelle cliniche pregresse,\r\n\r\nIntendete perciò confermare?"));
    EXPECT_EQ(registeredNotice(), QStringLiteral("\r\nAggiornamento tracciato registrato con successo!"));
    // The three arguments land in labelled places: error number, description and source, in the
    // order in which they are passed.
    EXPECT_EQ(graveStoreErrorText(99, QStringLiteral("disk I/O error"), QStringLiteral("Tracciati")),
              QStringLiteral("ERRORE GRAVE DURANTE LA PERSISTENZA DEL TRACCIATO QO NEL DATABASE\r\n\r\nSi prega di "
                             "prendere nota e informare gli autori del software, grazie\r\n\r\nNum err : 99\r\n; "
                             "Descriz. : disk I/O error\r\nSorgente : Tracciati"));
}

} // namespace
