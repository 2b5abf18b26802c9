// The demonstration registry: synthetic cases registered like charts, their dated tracings numbered by date and
// scored by the tracing sheet, all three levels present; and qotarn-tool demo on a new program folder, also after a
// demonstration that was killed.
#include "assessment/DemoRegistry.h"
#include "assessment/ScoreMath.h"
#include "assessment/TracingSheet.h"
#include "core/Installation.h"
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/TracingRow.h"
#include "support/FixedClock.h"
#include "support/ProgramFolderTest.h"
#include "support/ToolRunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fills registries with invented cases and reads them back with plain SQL, so that what is checked
// is what was stored. The fixture gives its tests an empty registry in a temporary folder and a
// fixed date, which bounds the tracing dates. The command tests further down use no fixture: they
// run the demo command on folders of their own and look at what it leaves on disk. The last of
// them starts the tool as a separate process, since it has to be killed halfway.
class DemoRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString file = m_dir.filePath(QStringLiteral("qo.cvd"));
        // A fatal failure here keeps the test body from running, so no test works on a database
        // that did not open.
        ASSERT_TRUE(createRegistryDatabase(file, QStringLiteral("plumbata")).ok());
        ASSERT_TRUE(m_db.open(file, QStringLiteral("plumbata")));
    }

    QTemporaryDir m_dir;
    ScopedFixedClock m_clock; // 07/03/2024
    // Declared after the folder and therefore destroyed before it: the database object is gone by
    // the time the folder with its file is removed.
    Database m_db;
};

TEST_F(DemoRegistryTest, CasesHaveDatedScoredTracingsAtEveryLevel) {
    const Result<DemoReport> report = fillDemoRegistry(m_db, 40, 7);
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    EXPECT_EQ(report->cases, 40);
    // The bounds stand for one to six tracings a case: 40 x 1 = 40 and 40 x 6 = 240.
    EXPECT_GE(report->tracings, 40);
    EXPECT_LE(report->tracings, 240);
    for (int level = 0; level < 3; ++level) {
        EXPECT_GT(report->tracingsPerLevel[static_cast<std::size_t>(level)], 0) << level;
    }

    Statement cases = m_db.prepare(QStringLiteral("SELECT NumeroPaziente, Cognome, CognomeInChiaro, Annotazioni, "
                                                  "CodicePaziente, DataPrimaIntervista FROM Pazienti"));
    QMap<qint64, QDate> interviews;
    while (cases.step() == Statement::Step::Row) {
        const qint64 number = cases.columnInt64(0).value_or(0);
        // The surname is stored twice, enciphered and in clear; deciphering the first must give
        // the second.
        EXPECT_EQ(DecifraTesto(cases.columnText(1).value_or(QString())), cases.columnText(2).value_or(QString()));
        EXPECT_TRUE(cases.columnText(3).value_or(QString()).startsWith(QString::fromUtf16(kDemoAnnotation)));
        interviews.insert(number, cases.columnDate(5).value_or(QDate()));
    }
    // The map is keyed by case number, so two cases with the same number would fall together and
    // leave fewer than 40 entries.
    ASSERT_EQ(interviews.size(), 40) << "every case has a number of its own";

    // Each case's tracings: ordinals 1..n in date order, the first on the interview date, none after today, and
    // level and index as the sheet stores them.
    Statement tracings = m_db.prepare(QStringLiteral("SELECT * FROM Tracciati ORDER BY NumeroPaziente, DataTracciato"));
    QMap<qint64, QList<int>> ordinals;
    QMap<qint64, QDate> lastDate;
    int count = 0;
    while (tracings.step() == Statement::Step::Row) {
        ++count;
        const qint64 number = tracings.columnInt64("NumeroPaziente").value_or(0);
        const QDate date = tracings.columnDate("DataTracciato").value_or(QDate());
        ASSERT_TRUE(date.isValid());
        EXPECT_LE(date, QDate(2024, 3, 7));
        // The lookup creates an empty list for a case not met before, so an empty list marks its
        // earliest tracing.
        if (ordinals[number].isEmpty()) {
            EXPECT_EQ(date, interviews.value(number));
        } else {
            // Strictly later, so two tracings of one case on the same day would fail.
            EXPECT_GT(date, lastDate[number]);
        }
        lastDate[number] = date;
        ordinals[number] << tracings.columnInt("OrdinaleFollowup").value_or(0);
        // A missing index reads as -1 and fails the lower bound instead of passing as 0.
        const double index = tracings.columnDouble("QO").value_or(-1);
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 100);
        // The level is worked out again from the stored index, so the two columns cannot drift
        // apart unnoticed.
        EXPECT_EQ(tracings.columnInt("LivelloQO"), indexLevel(index));
        EXPECT_EQ(tracings.columnText("CampoGUID").value_or(QString()).size(), 32);

        // The stored answers load back into the sheet as they are.
        TracingRow row;
        // Copies the record by column name, which gives the sheet the same kind of row it loads a
        // stored tracing from.
        for (int c = 0; c < tracings.columnCount(); ++c) {
            row.setValue(tracings.columnName(c), tracings.value(c));
        }
        TracingSheet sheet;
        sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(row);
        EXPECT_EQ(sheet.value(Control::SliderIDM), tracings.columnInt("IDM"));
        EXPECT_EQ(sheet.value(Control::hsvm5), tracings.columnInt(QStringLiteral("VMDorabilitàPelvica")));
    }
    EXPECT_EQ(count, report->tracings);
    for (auto it = ordinals.cbegin(); it != ordinals.cend(); ++it) {
        QList<int> expected;
        // A case with three tracings must give 1, 2, 3. The rows were read by date and not by
        // ordinal, so equality proves that the numbering follows the dates.
        for (int i = 1; i <= it->size(); ++i) {
            expected << i;
        }
        EXPECT_EQ(*it, expected) << it.key();
        EXPECT_LE(it->size(), 6);
    }
}

TEST_F(DemoRegistryTest, TheSameSeedGivesTheSameRegistry) {
    QTemporaryDir other;
    const QString file = other.filePath(QStringLiteral("qo.cvd"));
    ASSERT_TRUE(createRegistryDatabase(file, QStringLiteral("plumbata")).ok());
    Database second;
    ASSERT_TRUE(second.open(file, QStringLiteral("plumbata")));
    // Five cases from seed 3 in both registries; the case count and the seed must match for the
    // summaries to be equal.
    ASSERT_TRUE(fillDemoRegistry(m_db, 5, 3).ok());
    ASSERT_TRUE(fillDemoRegistry(second, 5, 3).ok());
    const auto summary = [](Database& db) {
        QStringList rows;
        // The explicit order lets the two lists be compared line by line. Columns left out of the
        // selection may differ between the registries without failing the test.
        Statement query = db.prepare(QStringLiteral(
            "SELECT p.CognomeInChiaro, p.Nome, t.OrdinaleFollowup, t.DataTracciato, t.QO FROM Pazienti p "
            "JOIN Tracciati t ON t.NumeroPaziente = p.NumeroPaziente ORDER BY p.ID, t.OrdinaleFollowup"));
        while (query.step() == Statement::Step::Row) {
            QStringList fields;
            for (int c = 0; c < 5; ++c) {
                fields << query.columnText(c).value_or(QString());
            }
            rows << fields.join(u'|');
        }
        return rows;
    };
    EXPECT_EQ(summary(m_db), summary(second));
}

TEST(DemoCommand, FillsANewProgramFolderAndRefusesAnExistingOne) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("demo"));
    ToolRun run =
        runTool(&runDemoCommand, {QStringLiteral("--home"), home, QStringLiteral("--cases"), QStringLiteral("12")});
    ASSERT_EQ(run.code, 0) << run.err;
    // The leading colon and space pin the whole number, so a count such as 112 would not match.
    EXPECT_NE(run.out.find(": 12 cases, "), std::string::npos) << run.out;
    EXPECT_TRUE(QDir(home).exists(QStringLiteral("SYSTEM/qo.cvd")));

    // The folder now holds an installation, so the same command must stop with one line of error.
    run = runTool(&runDemoCommand, {QStringLiteral("--home"), home, QStringLiteral("--cases"), QStringLiteral("3")});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.errLines(), 1) << run.err;

    // Zero cases, a word for a number, an option without its value, and no option at all.
    for (const QStringList& wrong : {QStringList{QStringLiteral("--cases"), QStringLiteral("0")},
                                     QStringList{QStringLiteral("--cases"), QStringLiteral("molti")},
                                     QStringList{QStringLiteral("--cases")}, QStringList{}}) {
        // The four runs share one target folder; this works because a refused run must not create
        // it.
        run = runTool(&runDemoCommand,
                      QStringList{QStringLiteral("--home"), dir.filePath(QStringLiteral("altro"))} + wrong);
        EXPECT_EQ(run.code, 1) << wrong.join(u' ').toStdString();
        EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("altro"))).exists()) << "nothing is made";
    }
}

// The entries of folder whose names begin with prefix.
QStringList entriesStarting(const QString& folder, const QString& prefix) {
    QStringList found;
    // Hidden entries are asked for because the staging names begin with a dot. Plain files are
    // listed too, so lock files are found along with folders.
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.startsWith(prefix)) {
            found << entry;
        }
    }
    // Sorted so that callers can compare with a fixed list: a folder comes before its lock, whose
    // name is longer.
    found.sort();
    return found;
}

TEST(DemoCommand, WhatKilledDemonstrationsLeftIsRemovedAndStopsNoOne) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("demo"));
    // A staging folder lies next to the target and carries its name; its lock has the same name
    // with .lock added.
    const QString beside = QStringLiteral(".demo.qotarn-new-");
    // Beside the place: a staging folder without its lock, one whose builder is gone, one still being built.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(beside + "OLD111/SYSTEM")));
    writeBytes(dir.filePath(beside + "OLD111/SYSTEM/qo.cvd"), "registro vuoto");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(beside + "DEAD22/SYSTEM")));
    writeLockOfAGoneProcess(dir.filePath(beside + "DEAD22.lock"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(beside + "LIVE33")));
    // Held by the test's own process until the test ends, so the command meets a lock whose owner
    // is alive.
    QLockFile living(dir.filePath(beside + "LIVE33.lock"));
    ASSERT_TRUE(living.tryLock(0));
    // In the place: a half-made program folder (what an older making moved in before SYSTEM, and its staging).
    ASSERT_TRUE(QDir().mkpath(home + "/QOTARN/works"));
    ASSERT_TRUE(QDir().mkpath(home + "/.qotarn-new-ABC123/SYSTEM/templates"));

    const ToolRun run =
        runTool(&runDemoCommand, {QStringLiteral("--home"), home, QStringLiteral("--cases"), QStringLiteral("4")});
    // Unlike a finished installation, a half-made folder with no registry in it does not make the
    // command refuse.
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(": 4 cases, "), std::string::npos) << run.out;
    EXPECT_TRUE(QFileInfo::exists(home + "/SYSTEM/qo.cvd"));
    // Both abandoned folders and the dead lock are gone, the living pair is untouched, and the run
    // has left no staging folder of its own.
    EXPECT_EQ(entriesStarting(dir.path(), beside), (QStringList{beside + "LIVE33", beside + "LIVE33.lock"}));
    EXPECT_TRUE(entriesStarting(home, QStringLiteral(".qotarn-new-")).isEmpty());
}

TEST(DemoCommand, ADemonstrationKilledWhileFillingLeavesNoInstallation) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("demo"));
    const QString beside = QStringLiteral(".demo.qotarn-new-");
    QProcess tool;
    // A million cases keep the tool filling long enough to be caught in the middle.
    tool.start(QStringLiteral(QOTARN_TOOL_PATH), {QStringLiteral("demo"), QStringLiteral("--home"), home,
                                                  QStringLiteral("--cases"), QStringLiteral("1000000")});
    ASSERT_TRUE(tool.waitForStarted());
    // Killed once its staging folder holds a whole program folder, while its registry is being filled.
    QString staging;
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    // Ends when a filled staging folder is found, when two minutes have passed, or when the tool
    // has stopped by itself; the last two leave the path empty.
    while (staging.isEmpty() && !deadline.hasExpired() && tool.state() == QProcess::Running) {
        for (const QString& entry : entriesStarting(dir.path(), beside)) {
            const QString path = dir.filePath(entry);
            // The registry file alone is not enough: an entry beginning with .qotarn inside the
            // folder means that the program folder is still being put together.
            if (QFileInfo::exists(path + "/SYSTEM/qo.cvd") &&
                entriesStarting(path, QStringLiteral(".qotarn")).isEmpty()) {
                staging = path;
            }
        }
        // Serves as a pause of up to 20 ms between looks, and also lets QProcess notice that the
        // tool has ended, as no event loop is running here.
        tool.waitForFinished(20);
    }
    ASSERT_FALSE(staging.isEmpty()) << tool.readAllStandardError().toStdString();
    tool.kill();
    // The process must be gone before the next run, which has to find its lock without a living
    // owner.
    ASSERT_TRUE(tool.waitForFinished());
    EXPECT_FALSE(Installation(home).holdsInstallation()) << "nothing is in place before it is whole";
    // Shows that the kill left something behind; without it the last check would prove nothing
    // about clearing up.
    EXPECT_TRUE(QFileInfo::exists(staging));

    const ToolRun run =
        runTool(&runDemoCommand, {QStringLiteral("--home"), home, QStringLiteral("--cases"), QStringLiteral("3")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Installation(home).holdsInstallation());
    EXPECT_TRUE(entriesStarting(dir.path(), beside).isEmpty()) << "the killed demonstration's folder is gone";
}

} // namespace
