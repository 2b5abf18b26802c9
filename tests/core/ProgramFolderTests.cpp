// A new program folder made from the factory tree embedded in the program.
#include "core/ConfigFile.h"
#include "core/ProgramFolder.h"
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "support/ProgramFolderTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>

namespace {

// Paths are relative to the folder and sorted, because the iterator promises no order; two lists
// can then be compared directly. Hidden entries are included so that staging folders, whose names
// begin with a dot, are seen too.
QStringList treeOf(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries.append(QDir(folder).relativeFilePath(it.next()));
    }
    entries.sort();
    return entries;
}

// The entries of folder (not below it) whose names begin with prefix.
QStringList entriesStarting(const QString& folder, const QString& prefix) {
    QStringList found;
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.startsWith(prefix)) {
            found << entry;
        }
    }
    found.sort();
    return found;
}

// What makings killed in folder leave, named prefix + a tag: a half-built folder without its lock, one whose lock
// names a process that is gone; and one whose builder (the returned lock) still works.
std::unique_ptr<QLockFile> leaveStagingFolders(const QString& folder, const QString& prefix) {
    // EXPECT is used in this helper because the ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_TRUE(QDir().mkpath(folder + '/' + prefix + "OLD111/SYSTEM"));
    writeBytes(folder + '/' + prefix + "OLD111/SYSTEM/qo.cvd", "registro a metà");
    EXPECT_TRUE(QDir().mkpath(folder + '/' + prefix + "DEAD22/SYSTEM"));
    writeLockOfAGoneProcess(folder + '/' + prefix + "DEAD22.lock");
    EXPECT_TRUE(QDir().mkpath(folder + '/' + prefix + "LIVE33"));
    // The lock lasts as long as this object. A caller must keep the returned pointer in a variable
    // until its checks are done; dropped earlier, the lock is released and the LIVE33 folder looks
    // abandoned like the others.
    auto living = std::make_unique<QLockFile>(folder + '/' + prefix + "LIVE33.lock");
    EXPECT_TRUE(living->tryLock(0));
    return living;
}

} // namespace

// The program folder lies inside a temporary parent and is not created here, so each test decides
// what it finds there. Its name has a blank in it, which the paths must bear.
class MakeProgramFolderTest : public ::testing::Test {
protected:
    QTemporaryDir m_parent;
    [[nodiscard]] QString home() const { return m_parent.path() + "/QO-TARN home"; }
};

TEST_F(MakeProgramFolderTest, NewFolderHoldsTheWholeInstallation) {
    QString error;
    ASSERT_TRUE(MakeProgramFolder(home(), error)) << error.toStdString();
    const QStringList tree = treeOf(home());
    for (const char* expected :
         {"SYSTEM/sys.key", "SYSTEM/qo.cvd", "SYSTEM/staff.cvd", "SYSTEM/CartiglioInferioreCliente.rtf",
          "SYSTEM/templates/sys.key.stampo", "SYSTEM/templates/qo.cvd.stampo",
          "SYSTEM/templates/CartiglioInferioreCliente.rtf.stampo", "SYSTEM/skins/default.skn", "SYSTEM/demo/demo.html",
          "SYSTEM/logs", "SYSTEM/mm", "SYSTEM/spool", "SYSTEM/help", "SYSTEM/tutorial", "SYSTEM/modules",
          "QOTARN/works", "QOTARN/editing", "QOTARN/repository", "QOTARN/Storage"}) {
        EXPECT_TRUE(tree.contains(QString::fromUtf8(expected))) << expected;
    }
    // The list of folders steers the making and is not part of an installation, so it must not be
    // copied along.
    EXPECT_FALSE(tree.contains(QString::fromUtf8(kFactoryFolderList)));
    for (const QString& entry : tree) {
        EXPECT_FALSE(entry.startsWith(".qotarn-new")) << entry.toStdString();
    }
    // Every file is ours to change.
    EXPECT_TRUE(QFileInfo(home() + "/SYSTEM/sys.key").isWritable());
}

TEST_F(MakeProgramFolderTest, FactoryConfigurationReadsBackAndItsPasswordsOpenTheDatabases) {
    QString error;
    ASSERT_TRUE(MakeProgramFolder(home(), error)) << error.toStdString();
    // ReadSystemStructure takes no folder and works on the current installation, so the new folder
    // is made current for the rest of this test.
    const ScopedInstallation scoped{Installation(home())};
    settings() = defaultSettings();
    ASSERT_TRUE(ReadSystemStructure());
    // The working copy of the configuration must be gone once it has been read.
    EXPECT_FALSE(QFile::exists(home() + "/SYSTEM/temp.dat"));
    EXPECT_EQ(settings().DBRecords, "qo.cvd");
    EXPECT_EQ(settings().DBStaff, "staff.cvd");
    // The configuration holds the passwords enciphered. Deciphered, both give the same factory
    // password, and opening the two databases with it shows that configuration and databases
    // belong together.
    const QString password = DecifraTesto(settings().PWDBRecords);
    EXPECT_EQ(password, QStringLiteral(QOTARN_TEST_FACTORY_PASSWORD));
    EXPECT_EQ(DecifraTesto(settings().PWDBStaff), password);

    Database registry;
    ASSERT_TRUE(registry.open(home() + "/SYSTEM/qo.cvd", password)) << registry.lastError().toStdString();
    EXPECT_TRUE(registry.tableName("Pazienti").has_value());
    Database staff;
    ASSERT_TRUE(staff.open(home() + "/SYSTEM/staff.cvd", password)) << staff.lastError().toStdString();
    EXPECT_TRUE(staff.tableName("Supervisore").has_value());
    // The settings are shared by the whole test program, so the defaults are put back for the
    // tests that follow.
    settings() = defaultSettings();
}

TEST_F(MakeProgramFolderTest, FolderHoldingAnInstallationIsRefusedAndLeftAlone) {
    QString error;
    ASSERT_TRUE(MakeProgramFolder(home(), error));
    writeBytes(home() + "/SYSTEM/sys.key", "configurazione della clinica");
    // With the configuration overwritten and the registry removed the folder is damaged, yet it
    // still counts as an installation. The making must neither repair nor replace anything in it,
    // which the lists before and after show.
    QFile::remove(home() + "/SYSTEM/qo.cvd");
    const QStringList before = treeOf(home());
    EXPECT_FALSE(MakeProgramFolder(home(), error));
    EXPECT_TRUE(error.contains("already holds an installation")) << error.toStdString();
    EXPECT_EQ(treeOf(home()), before);
    EXPECT_EQ(readBytes(home() + "/SYSTEM/sys.key"), QByteArray("configurazione della clinica"));

    // A folder named in another case counts too.
    const QString other = m_parent.path() + "/other";
    // An empty "system" folder in lower case is already enough for a refusal.
    ASSERT_TRUE(QDir().mkpath(other + "/system"));
    EXPECT_FALSE(MakeProgramFolder(other, error));
}

TEST_F(MakeProgramFolderTest, ExistingFilesOfTheFolderAreKept) {
    // QOTARN exists beforehand with a file in it, so the making cannot simply move its own QOTARN
    // into place. It has to merge: keep what is there and add what is missing, such as Storage.
    ASSERT_TRUE(QDir().mkpath(home() + "/QOTARN/works"));
    writeBytes(home() + "/QOTARN/works/lavoro.txt", "mio");
    writeBytes(home() + "/note.txt", "mie note");
    QString error;
    ASSERT_TRUE(MakeProgramFolder(home(), error)) << error.toStdString();
    EXPECT_EQ(readBytes(home() + "/QOTARN/works/lavoro.txt"), QByteArray("mio"));
    EXPECT_EQ(readBytes(home() + "/note.txt"), QByteArray("mie note"));
    EXPECT_TRUE(QDir(home() + "/QOTARN/Storage").exists());
}

TEST_F(MakeProgramFolderTest, MissingFactoryTreeChangesNothing) {
    QString error;
    // The third argument replaces the embedded factory tree with a folder that does not exist.
    EXPECT_FALSE(MakeProgramFolder(home(), error, m_parent.path() + "/no-factory"));
    EXPECT_TRUE(error.contains("factory tree")) << error.toStdString();
    EXPECT_FALSE(QDir(home() + "/SYSTEM").exists());
    // Hidden entries are counted because a forgotten staging folder would begin with a dot.
    EXPECT_TRUE(QDir(home()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(MakeProgramFolderTest, TemplatesRestoreOnlyWhatIsMissing) {
    QString error;
    ASSERT_TRUE(MakeProgramFolder(home(), error));
    const Installation inst(home());
    QFile::remove(home() + "/SYSTEM/sys.key");
    writeBytes(home() + "/SYSTEM/qo.cvd", "registro in uso");
    QFile::remove(home() + "/SYSTEM/CartiglioInferioreCliente.rtf");
    QFile::remove(home() + "/SYSTEM/templates/CartiglioInferioreCliente.rtf.stampo");

    // Only sys.key is both missing and backed by a template, so one file is restored. qo.cvd has a
    // template too but is present, and its contents stay although they differ; the rtf file has
    // lost its template as well and remains missing.
    EXPECT_EQ(RestoreFromTemplates(inst), 1);
    EXPECT_EQ(readBytes(home() + "/SYSTEM/sys.key"), readBytes(home() + "/SYSTEM/templates/sys.key.stampo"));
    EXPECT_EQ(readBytes(home() + "/SYSTEM/qo.cvd"), QByteArray("registro in uso"));
    EXPECT_FALSE(QFile::exists(home() + "/SYSTEM/CartiglioInferioreCliente.rtf")); // no template: no copy
}

TEST_F(MakeProgramFolderTest, StagingFoldersOfKilledMakingsAreRemovedAndAWorkingOneIsKept) {
    const std::unique_ptr<QLockFile> living = leaveStagingFolders(home(), kStagingFolderPrefix);
    QString error;
    ASSERT_TRUE(MakeProgramFolder(home(), error)) << error.toStdString();
    // OLD111 has no lock and DEAD22 has one from a process that is gone, so both go, the stale
    // lock file included. LIVE33 is still locked and stays together with its lock.
    EXPECT_EQ(entriesStarting(home(), kStagingFolderPrefix),
              (QStringList{".qotarn-new-LIVE33", ".qotarn-new-LIVE33.lock"}));
    EXPECT_TRUE(Installation(home()).holdsInstallation());
}

TEST_F(MakeProgramFolderTest, BesideItsPlaceAProgramFolderAppearsOnlyWhenWhole) {
    // For the folder "QO-TARN home" this gives ".QO-TARN home.qotarn-new-". The name of the place
    // is part of it, so leftovers beside one program folder are not confused with those of
    // another.
    const QString beside = "." + QFileInfo(home()).fileName() + kStagingFolderPrefix;
    // Gives a builder for the staging folder. Even the failing one builds the whole tree before it
    // reports its error, so the clean-up is tried on a full folder.
    const auto make = [this](bool succeed) {
        return [this, succeed](const QString& staging) {
            EXPECT_EQ(QFileInfo(staging).absolutePath(), m_parent.path()) << "built beside its place";
            QString error;
            EXPECT_TRUE(MakeProgramFolder(staging, error)) << error.toStdString();
            EXPECT_FALSE(Installation(home()).holdsInstallation()) << "nothing in place while it is built";
            return succeed ? Status::success() : Status::failure(QStringLiteral("disco pieno"));
        };
    };
    // A builder's failure comes back with its text unchanged, and neither the place nor a staging
    // folder is left.
    Status made = makeProgramFolderBeside(home(), make(false));
    EXPECT_EQ(made.error(), QStringLiteral("disco pieno"));
    EXPECT_FALSE(QFileInfo::exists(home()));
    EXPECT_TRUE(entriesStarting(m_parent.path(), beside).isEmpty());

    // Made at a missing folder, over an empty one, into one with files of its own (kept).
    for (const char* place : {"missing", "empty", "own files"}) {
        // Each round starts from nothing. removeRecursively also returns true for a folder that
        // does not exist, as in the first round.
        ASSERT_TRUE(QDir(home()).removeRecursively());
        if (QByteArray(place) != "missing") {
            ASSERT_TRUE(QDir().mkpath(home()));
        }
        if (QByteArray(place) == "own files") {
            writeBytes(home() + "/note.txt", "mie note");
        }
        made = makeProgramFolderBeside(home(), make(true));
        ASSERT_TRUE(made.ok()) << place << ": " << made.error().toStdString();
        EXPECT_TRUE(QFileInfo::exists(home() + "/SYSTEM/qo.cvd")) << place;
        EXPECT_TRUE(entriesStarting(m_parent.path(), beside).isEmpty()) << place;
        EXPECT_TRUE(entriesStarting(home(), kStagingFolderPrefix).isEmpty()) << place;
    }
    EXPECT_EQ(readBytes(home() + "/note.txt"), QByteArray("mie note"));

    bool called = false;
    // The last round left an installation in place. The refusal must come before the builder runs,
    // so no work is spent on a folder that could not be moved in.
    made = makeProgramFolderBeside(home(), [&called](const QString&) {
        called = true;
        return Status::success();
    });
    EXPECT_TRUE(made.error().contains("already holds an installation")) << made.error().toStdString();
    EXPECT_FALSE(called);
}

TEST_F(MakeProgramFolderTest, AMakingBesideRemovesWhatKilledMakingsLeftThereAndInItsPlace) {
    const QString beside = "." + QFileInfo(home()).fileName() + kStagingFolderPrefix;
    // These leftovers lie in the parent folder under the longer prefix, while the one below lies
    // inside the place under the short prefix. The making has to clear both spots.
    const std::unique_ptr<QLockFile> living = leaveStagingFolders(m_parent.path(), beside);
    // A half-made place: what an older making moved in before SYSTEM, and its staging folder.
    ASSERT_TRUE(QDir().mkpath(home() + "/QOTARN/works"));
    ASSERT_TRUE(QDir().mkpath(home() + "/.qotarn-new-ABC123/SYSTEM"));
    // QOTARN without SYSTEM does not count as an installation, so the half-made place is completed
    // and not refused.
    const Status made = makeProgramFolderBeside(home(), [](const QString& staging) {
        QString error;
        return MakeProgramFolder(staging, error) ? Status::success() : Status::failure(error);
    });
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_TRUE(Installation(home()).holdsInstallation());
    // Of the leftovers in the parent only the folder with the living lock remains, so a making
    // still at work for the same place is not disturbed.
    EXPECT_EQ(entriesStarting(m_parent.path(), beside), (QStringList{beside + "LIVE33", beside + "LIVE33.lock"}));
    EXPECT_TRUE(entriesStarting(home(), kStagingFolderPrefix).isEmpty());
}
