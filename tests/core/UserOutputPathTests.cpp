// The check of a path the user names for an output: the installation's files are refused however they are reached
// (links, "..", another letter case, a folder whose reserve copy files are links), every other place is allowed.
#include "core/UserOutputPath.h"
#include "support/ProgramFolderTest.h"

#include <QDir>
#include <QFile>

namespace {

class UserOutputPathTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(inSystem("templates")));
        for (const char* name : {"qo.cvd", "sys.key", "qobak.cvd", "templates/sys.key.stampo"}) {
            writeBytes(inSystem(name), "installation");
        }
        writeBytes(home() + "/spia.sys", "marker");
    }

    // A symbolic link in the outside folder.
    QString link(const QString& name, const QString& target) const {
        const QString path = m_outside.filePath(name);
        EXPECT_TRUE(QFile::link(target, path)) << path.toStdString();
        return path;
    }

    QTemporaryDir m_outside;
};

TEST_F(UserOutputPathTest, TheInstallationsFilesAreRefusedHoweverTheyAreReached) {
    const QString out = m_outside.path();
    link("hop2", inSystem("sys.key"));
    ASSERT_TRUE(QDir().mkpath(out + "/copie"));
    ASSERT_TRUE(QDir().mkpath(out + "/dump"));
    const struct {
        QString path;
        bool allowed;
    } cases[] = {
        {inSystem("qo.cvd"), false},
        {inSystem("qobak.cvd"), false},
        {inSystem("sys.key"), false},
        {inSystem("nuovo.csv"), false},
        {inSystem("templates/sys.key.stampo"), false},
        {system(), false},
        {inSystem("templates"), false},
        {home() + "/system/qo.cvd", false}, // the system finds its files in any letter case
        {home() + "/QOTARN/../SYSTEM/qo.cvd", false},
        {home() + "/spia.sys", false},
        {link("link.csv", inSystem("qo.cvd")), false},
        {link("dangling.csv", inSystem("nuovo.csv")), false}, // writing would make the file in SYSTEM
        {link("sysdir", system()) + "/export.csv", false},
        {link("hop1", out + "/hop2"), false},
        {link("relative.csv", QDir(out).relativeFilePath(inSystem("qo.cvd"))), false},
        {out + "/qobak.key", false},
        {out + "/QOBAK.CVD", false},
        {out + "/qobak.dump", false}, // a server registry's dump
        {link("dump/qobak.dump", inSystem("qo.cvd")).section('/', 0, -2), false},
        {link("copie/qobak.key", inSystem("sys.key")).section('/', 0, -2), false}, // a copy's companion leads in
        {home() + "/export.csv", true},
        {home() + "/SYSTEM/../export.csv", true},
        {out + "/export.csv", true},
        {out, true},
        {link("loop", out + "/loop"), true}, // leads nowhere: the write fails on its own
    };
    for (const auto& c : cases) {
        const Status checked = checkUserOutputPath(installation(), c.path);
        EXPECT_EQ(checked.ok(), c.allowed) << c.path.toStdString() << ": " << checked.error().toStdString();
        if (!checked) {
            EXPECT_TRUE(checked.error().contains(QDir::toNativeSeparators(c.path))) << checked.error().toStdString();
        }
    }
    EXPECT_TRUE(checkUserOutputPath(installation(), out + "/link.csv")
                    .error()
                    .contains(QStringLiteral("which leads to ") + inSystem("qo.cvd")));
}

TEST_F(UserOutputPathTest, TheSystemFolderOfTheNetworkVolumeIsTheInstallationsToo) {
    QTemporaryDir volume;
    const QString registry = volume.path() + "/QOTARN/SYSTEM/qo.cvd";
    EXPECT_TRUE(checkUserOutputPath(installation(), registry).ok()) << "a local installation has no such folder";
    settings().VolumeLAN = volume.path();
    EXPECT_FALSE(checkUserOutputPath(installation(), registry).ok());
    EXPECT_TRUE(checkUserOutputPath(installation(), volume.path() + "/export.csv").ok());
}

} // namespace
