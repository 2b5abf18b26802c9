// A new program folder made from the factory tree embedded in the program.
#include "core/ConfigFile.h"
#include "core/ProgramFolder.h"
#include "crypto/CipherProcedures.h"
#include "registry/db/Database.h"
#include "support/ProgramFolderTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

QStringList treeOf(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries.append(QDir(folder).relativeFilePath(it.next()));
    }
    entries.sort();
    return entries;
}

} // namespace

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
    const ScopedInstallation scoped{Installation(home())};
    settings() = defaultSettings();
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_FALSE(QFile::exists(home() + "/SYSTEM/temp.dat"));
    EXPECT_EQ(settings().DBRecords, "qo.cvd");
    EXPECT_EQ(settings().DBStaff, "staff.cvd");
    const QString password = DecifraTesto(settings().PWDBRecords);
    EXPECT_EQ(password, QStringLiteral(QOTARN_TEST_FACTORY_PASSWORD));
    EXPECT_EQ(DecifraTesto(settings().PWDBStaff), password);

    Database registry;
    ASSERT_TRUE(registry.open(home() + "/SYSTEM/qo.cvd", password)) << registry.lastError().toStdString();
    EXPECT_TRUE(registry.tableName("Pazienti").has_value());
    Database staff;
    ASSERT_TRUE(staff.open(home() + "/SYSTEM/staff.cvd", password)) << staff.lastError().toStdString();
    EXPECT_TRUE(staff.tableName("Supervisore").has_value());
    settings() = defaultSettings();
}

TEST_F(MakeProgramFolderTest, FolderHoldingAnInstallationIsRefusedAndLeftAlone) {
    QString error;
    ASSERT_TRUE(MakeProgramFolder(home(), error));
    writeBytes(home() + "/SYSTEM/sys.key", "configurazione della clinica");
    QFile::remove(home() + "/SYSTEM/qo.cvd");
    const QStringList before = treeOf(home());
    EXPECT_FALSE(MakeProgramFolder(home(), error));
    EXPECT_TRUE(error.contains("already holds an installation")) << error.toStdString();
    EXPECT_EQ(treeOf(home()), before);
    EXPECT_EQ(readBytes(home() + "/SYSTEM/sys.key"), QByteArray("configurazione della clinica"));

    // A folder named in another case counts too.
    const QString other = m_parent.path() + "/other";
    ASSERT_TRUE(QDir().mkpath(other + "/system"));
    EXPECT_FALSE(MakeProgramFolder(other, error));
}

TEST_F(MakeProgramFolderTest, ExistingFilesOfTheFolderAreKept) {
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
    EXPECT_FALSE(MakeProgramFolder(home(), error, m_parent.path() + "/no-factory"));
    EXPECT_TRUE(error.contains("factory tree")) << error.toStdString();
    EXPECT_FALSE(QDir(home() + "/SYSTEM").exists());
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

    EXPECT_EQ(RestoreFromTemplates(inst), 1);
    EXPECT_EQ(readBytes(home() + "/SYSTEM/sys.key"), readBytes(home() + "/SYSTEM/templates/sys.key.stampo"));
    EXPECT_EQ(readBytes(home() + "/SYSTEM/qo.cvd"), QByteArray("registro in uso"));
    EXPECT_FALSE(QFile::exists(home() + "/SYSTEM/CartiglioInferioreCliente.rtf")); // no template: no copy
}
