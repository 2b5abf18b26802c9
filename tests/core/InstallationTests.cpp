// The installation object: system paths mapped onto this file system.
#include "support/ProgramFolderTest.h"

#include <QDir>

using InstallationTest = ProgramFolderTest;

TEST_F(InstallationTest, FixedNamesAreSpelledAsTheSystemListsThem) {
    const Installation& inst = installation();
    EXPECT_EQ(inst.systemFolder(), system());
    EXPECT_EQ(inst.configFile(), inSystem("sys.key"));
    EXPECT_EQ(inst.plainConfigFile(), inSystem("sys.sys"));
    EXPECT_EQ(inst.configCopyFile(), inSystem("temp.dat"));
    EXPECT_EQ(inst.templatesFolder(), inSystem("templates"));
    EXPECT_EQ(inst.configTemplateFile(), inSystem("templates/sys.key.stampo"));
    EXPECT_TRUE(inst.holdsInstallation());
}

TEST_F(InstallationTest, SystemPathsResolveToExistingFilesWhateverTheirCase) {
    ASSERT_TRUE(QDir().mkpath(inSystem("grafiqo")));
    writeBytes(inSystem("qo.cvd"), "x");
    writeBytes(inSystem("grafiqo/12.GGB"), "x");

    // The path method takes a path below the program folder, while NativePath takes a whole one.
    // Both compare each part with what is on disk regardless of case, so "GRAFIQO\12.ggb" comes
    // back as "grafiqo/12.GGB".
    EXPECT_EQ(installation().path("\\system\\qo.cvd"), inSystem("qo.cvd"));
    EXPECT_EQ(NativePath(home() + "\\system\\GRAFIQO\\12.ggb"), inSystem("grafiqo/12.GGB"));
    // A missing file keeps the name as written, under the folders that do exist.
    EXPECT_EQ(NativePath(home() + "\\System\\Nuovo\\File.txt"), inSystem("Nuovo/File.txt"));
    // Wildcards stay as written; a trailing separator is kept; doubled separators collapse.
    EXPECT_EQ(NativePath(home() + "\\system\\grafiqo\\12.*"), inSystem("grafiqo/12.*"));
    EXPECT_EQ(NativePath(home() + "\\system\\\\spool\\"), inSystem("spool/"));
}

TEST_F(InstallationTest, DriveCIsTheProgramFolder) {
    // The drive letter, in either case, stands for the program folder, and the rest is then
    // matched like any other path: "c:\system" ends in the system folder as it is spelled on disk.
    EXPECT_EQ(NativePath("c:\\QOTARN"), home() + "/QOTARN");
    EXPECT_EQ(NativePath("C:\\"), home() + "/");
    EXPECT_EQ(NativePath("c:\\system\\qo.cvd"), inSystem("qo.cvd"));
}

TEST_F(InstallationTest, AFolderWrittenInLowerCaseIsFound) {
    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(other.path() + "/system"));
    const Installation inst(other.path());
    EXPECT_EQ(inst.systemFolder(), other.path() + "/system");
    EXPECT_EQ(inst.configFile(), other.path() + "/system/sys.key");
    // An empty system folder is enough to count as an installation; no file is looked for inside
    // it.
    EXPECT_TRUE(inst.holdsInstallation());
    EXPECT_FALSE(Installation(other.path() + "/empty").holdsInstallation());
}

// The environment belongs to the whole process, so the variable is removed again before the last
// check. With neither option nor variable a default folder is still chosen, and the object is not
// null.
TEST(InstallationHome, HomeOptionWinsOverTheEnvironment) {
    qputenv("QOTARN_HOME", "/tmp/from-environment");
    EXPECT_EQ(Installation::fromHome("/tmp/from-option").programFolder(), "/tmp/from-option");
    EXPECT_EQ(Installation::fromHome({}).programFolder(), "/tmp/from-environment");
    qunsetenv("QOTARN_HOME");
    EXPECT_FALSE(Installation::fromHome({}).isNull());
}
