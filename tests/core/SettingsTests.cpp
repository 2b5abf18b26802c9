// The settings record: boolean reading, defaults, and the factory configuration holding every key.
#include "core/IniFile.h"
#include "core/Settings.h"
#include "support/ProgramFolderTest.h"

// Pins the settings record from three sides: how stored text is read as a boolean and written
// back, which values a fresh record starts with, and whether the key tables and the factory text
// agree. The tests share no state; each builds its own record or loads its own IniFile. The last
// test walks sectionNames() and sectionKeys(), so a key added to the tables must also be added to
// the factory text.
TEST(Settings, BooleanReadingRule) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {{"-1", true},     {"True", true}, {"true", true}, {"1", true},
                          {"7", true},      {"0.5", true},  {"0", false},   {"False", false},
                          {"FALSE", false}, {"", false},    {"abc", false}, {" -1 ", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(SettingIsTrue(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
    // Reading accepts several non-zero numbers, but writing gives just these two forms, and both
    // read back to the value they came from.
    EXPECT_EQ(SettingFromBool(true), "-1");
    EXPECT_EQ(SettingFromBool(false), "0");
}

TEST(Settings, DefaultsAreTheBuiltInOnes) {
    const Settings record = defaultSettings();
    EXPECT_EQ(record.FileLogSistema, "sys.log");
    EXPECT_EQ(record.DBStaff, "staff.cvd");
    EXPECT_EQ(record.dirDati, "\\QOTARN");
    EXPECT_EQ(record.dirStorage, "\\Storage");
    EXPECT_EQ(record.MinimaPercentualeLiberaDisco, "30");
    EXPECT_EQ(record.ChiediConfermaSoprascrittur, "-1");
    EXPECT_EQ(record.MusicaSottofondo, "0");
    EXPECT_TRUE(record.Città.isEmpty());
}

TEST(Settings, KeysEndingInABlankKeepIt) {
    QStringList names;
    for (const SettingKey& key : sectionKeys(kSectionSystemStructure)) {
        names.append(QString::fromUtf8(key.name));
    }
    EXPECT_TRUE(names.contains("DBStaff "));
    EXPECT_TRUE(names.contains("PWDBStaff "));
    EXPECT_FALSE(names.contains("DBStaff"));
}

// The plain factory configuration and the key tables list the same keys, section by section.
TEST(Settings, FactoryConfigurationHoldsEveryKey) {
    IniFile factory;
    ASSERT_TRUE(factory.load(QStringLiteral(QOTARN_FACTORY_CONFIGURATION)));
    const QByteArray text = readBytes(QStringLiteral(QOTARN_FACTORY_CONFIGURATION));
    int entries = 0;
    for (const char* section : sectionNames()) {
        ASSERT_TRUE(factory.sections().contains(QString::fromUtf8(section))) << section;
        for (const SettingKey& key : sectionKeys(section)) {
            EXPECT_TRUE(factory.find(section, QString::fromUtf8(key.name)).has_value()) << section << "/" << key.name;
            // The raw bytes are searched as well, so the key has to start a line and run right up
            // to its equals sign, with a trailing blank kept.
            EXPECT_TRUE(text.contains("\n" + QByteArray(key.name) + "=")) << "spelled exactly: " << key.name;
            ++entries;
        }
    }
    EXPECT_TRUE(factory.find(kSectionUserProfile, kKeyLetterheadLogoWritten).has_value());
    // One equals sign per listed key plus the logo line. An entry that no table lists, or an
    // equals sign inside a value, makes the total too large.
    EXPECT_EQ(text.count('='), entries + 1); // + FileLogo
}
