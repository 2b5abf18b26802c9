// qotarn-tool attach on a demonstration installation: pictures go into the tracing's free slots, and a refusal
// (no picture, no such tracing, an eleventh image) attaches nothing.
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "clinical/AttachedImages.h"
#include "core/Installation.h"
#include "db/Database.h"
#include "db/Statement.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/store/RegistryLocation.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test starts from an installation that the demo command has just built in a temporary home
// with one case, and m_patient then holds the patient number of a first tracing found in it. The
// tests run the attach command through runTool and afterwards open the registry themselves to
// count the images it left. SetUp has to succeed first, because both attach() and images() work
// with m_home and m_patient.
class AttachCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_home = m_dir.filePath(QStringLiteral("home"));
        const ToolRun demo = runTool(&runQotarnTool, {QStringLiteral("demo"), QStringLiteral("--home"), m_home,
                                                      QStringLiteral("--cases"), QStringLiteral("1")});
        ASSERT_EQ(demo.code, 0) << demo.err;
        withRegistry([&](Database& registry) {
            Statement first = registry.prepare(
                QStringLiteral("SELECT NumeroPaziente FROM Tracciati WHERE OrdinaleFollowup = 1 LIMIT 1"));
            ASSERT_EQ(first.step(), Statement::Step::Row);
            m_patient = first.columnInt64(0).value_or(0);
        });
    }
    // The scoped installation and the settings restorer are declared before the database, so the
    // database is destroyed first. A failed opening returns without calling use, which leaves the
    // caller's variables at their starting values.
    void withRegistry(const std::function<void(Database&)>& use) {
        const ScopedInstallation scoped{Installation(m_home)};
        const SettingsRestorer restorer;
        Result<Database> opened = openInstallationRegistry();
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        use(opened.value());
    }
    [[nodiscard]] int images() {
        // Stays -1 when the registry cannot be opened, so that failure does not pass for a tracing
        // with no images.
        int count = -1;
        withRegistry([&](Database& registry) {
            const QString folder = installationRegistryLocation()->pictureFolder();
            count = static_cast<int>(attachedImages(registry, folder, {m_patient, 1}).value().size());
        });
        return count;
    }
    QString picture(const QString& name) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The ordinal is text so that a test can also pass one that is no number.
    ToolRun attach(const QString& ordinal, const QStringList& files) {
        return runTool(&runQotarnTool, QStringList{QStringLiteral("attach"), QStringLiteral("--home"), m_home,
                                                   QString::number(m_patient), ordinal} +
                                           files);
    }

    QTemporaryDir m_dir;
    QString m_home;
    qint64 m_patient = 0;
};

TEST_F(AttachCommandTest, AttachesIntoFreeSlotsAndRefusesWholly) {
    ToolRun run = attach(QStringLiteral("1"), {picture("a.png"), picture("b.png")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("2 images attached"), std::string::npos) << run.out;
    EXPECT_EQ(images(), 2);

    QFile text(m_dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("testo");
    text.close();
    // One too many: two of the ten slots are taken, so eight are free.
    QStringList nine;
    for (int i = 0; i < 9; ++i) {
        nine << picture(QStringLiteral("n%1.png").arg(i));
    }
    // In the first case the good picture comes before the text file, so attaching file by file
    // would leave three images instead of two.
    const std::pair<QString, QStringList> refused[] = {
        {QStringLiteral("1"), {picture("c.png"), text.fileName()}},
        {QStringLiteral("99"), {picture("d.png")}},
        {QStringLiteral("1"), nine},
    };
    for (const auto& [ordinal, files] : refused) {
        run = attach(ordinal, files);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.errLines(), 1) << run.err;
        EXPECT_EQ(images(), 2);
    }
    // Without its first file the list holds eight, which fill the tracing exactly: 2 + 8 = 10.
    // This also shows that the refusals used up no slot.
    EXPECT_EQ(attach(QStringLiteral("1"), nine.mid(1)).code, 0);
    EXPECT_EQ(images(), 10);
    EXPECT_EQ(attach(QStringLiteral("1"), {picture("e.png")}).code, 1);
    // An ordinal that is no number has to fail, but the test does not fix the exit code.
    EXPECT_NE(attach(QStringLiteral("x"), {picture("e.png")}).code, 0);
}

} // namespace
