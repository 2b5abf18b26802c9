// The INI layer: reading rules and a write-back that loses nothing it does not understand.
#include "core/IniFile.h"
#include "support/ProgramFolderTest.h"

// Section and key names are compared without regard to case, accented letters included, so "CITTÀ"
// finds "Città". A blank before the equals sign belongs to the key, hence "DBStaff ", while blanks
// around a value are dropped: " qo.cvd " reads as "qo.cvd". CRLF and LF endings may be mixed in
// one file.
TEST(IniFile, ReadsKeysWithTheirFinalBlanksAndAccentedNames) {
    IniFile ini;
    ini.setContent("[STRUTTURA SISTEMA]\r\nDBStaff =staff.cvd\r\nDBRecords = qo.cvd \r\n"
                   "[profilo utente]\nCittà=Trento\n");
    EXPECT_EQ(ini.value("STRUTTURA SISTEMA", "DBStaff "), "staff.cvd");
    EXPECT_EQ(ini.value("STRUTTURA SISTEMA", "DBRecords"), "qo.cvd");
    EXPECT_EQ(ini.value("PROFILO UTENTE", "Città"), "Trento");
    EXPECT_EQ(ini.value("Profilo Utente", "CITTÀ"), "Trento");
    // The fallback covers both ways of missing: a key absent from a known section, and a section
    // that does not exist.
    EXPECT_EQ(ini.value("PROFILO UTENTE", "Missing", "default"), "default");
    EXPECT_EQ(ini.value("NO SECTION", "Città", "d"), "d");
}

TEST(IniFile, AKeyWrittenWithoutItsFinalBlankIsStillFound) {
    IniFile ini;
    ini.setContent("[S]\nDBStaff=other.cvd\n");
    EXPECT_EQ(ini.value("S", "DBStaff "), "other.cvd");
    // The exact name wins over the trimmed one.
    ini.setContent("[S]\nDBStaff=trimmed\nDBStaff =exact\n");
    // The trimmed spelling stands first in the file here, so the choice rests on the exact match
    // and not on the order of the lines.
    EXPECT_EQ(ini.value("S", "DBStaff "), "exact");
}

TEST(IniFile, ALineThatIsNotUtf8IsReadAsLatin1) {
    IniFile ini;
    // 0xE0 followed by an equals sign is no valid UTF-8 sequence, so the line is decoded byte by
    // byte: 0xE0 gives "à" and 0xEC gives "ì". The lookup can then use the same name as for a
    // UTF-8 file.
    ini.setContent(QByteArray("[PROFILO UTENTE]\r\nCitt\xe0=Forl\xec\r\n"));
    EXPECT_EQ(ini.value("PROFILO UTENTE", "Città"), "Forlì");
}

TEST(IniFile, WritingBackKeepsCommentsUnknownSectionsAndMalformedLines) {
    const QByteArray original = "; written by the installer\n"
                                "[ALTRO]\n"
                                "chiave=valore\n"
                                "this line is not an entry\n"
                                "[PROFILO UTENTE]\n"
                                "Istituzione=Ospedale\n"
                                "  # indented comment\n"
                                "\n"
                                "[CODA]\n"
                                "x=1\n";
    IniFile ini;
    ini.setContent(original);
    ini.setValue("PROFILO UTENTE", "Istituzione", "Policlinico");
    // A new key goes after the last entry of its section, ahead of the comment and blank line that
    // close it, so those stay where they were. A new section goes to the end of the file, after a
    // blank line.
    ini.setValue("PROFILO UTENTE", "NomeCapo", "Rossi");
    ini.setValue("NUOVA", "k", "v");
    // The input has bare LF endings and the output has CRLF on every line, untouched ones
    // included. Apart from the endings, only the changed value and the added lines differ.
    EXPECT_EQ(ini.content(), QByteArray("; written by the installer\r\n"
                                        "[ALTRO]\r\n"
                                        "chiave=valore\r\n"
                                        "this line is not an entry\r\n"
                                        "[PROFILO UTENTE]\r\n"
                                        "Istituzione=Policlinico\r\n"
                                        "NomeCapo=Rossi\r\n"
                                        "  # indented comment\r\n"
                                        "\r\n"
                                        "[CODA]\r\n"
                                        "x=1\r\n"
                                        "\r\n"
                                        "[NUOVA]\r\n"
                                        "k=v\r\n"));
    EXPECT_EQ(ini.sections(), (QStringList{"ALTRO", "PROFILO UTENTE", "CODA", "NUOVA"}));
}

TEST(IniFile, SettingAKeyKeepsItsSpellingInTheFile) {
    IniFile ini;
    ini.setContent("[S]\ndbstaff =a\n");
    // Both names differ in case from the file. The existing entry has to be found and changed in
    // place; a second section or a duplicate key would show up in the compared content.
    ini.setValue("s", "DBStaff ", "b");
    EXPECT_EQ(ini.content(), QByteArray("[S]\r\ndbstaff =b\r\n"));
}

TEST(IniFile, AValueCannotAddALineOfItsOwn) {
    IniFile ini;
    ini.setValue("PROFILO UTENTE", "Istituzione", "Ospedale\r\n[STRUTTURA SISTEMA]\nDBRecords=altro.cvd");
    IniFile reread;
    // The check goes through a second read because the harm would appear only there: a line break
    // written as it stands would turn the rest of the value into a section and a key.
    reread.setContent(ini.content());
    EXPECT_EQ(reread.sections(), QStringList{"PROFILO UTENTE"});
    EXPECT_FALSE(reread.find("STRUTTURA SISTEMA", "DBRecords").has_value());
}

TEST(IniFile, UnreadableBytesSurviveAWriteUnchanged) {
    const QByteArray binary("\x01\xff\xfe[garbage\x00=\x80\x81", 13);
    IniFile ini;
    ini.setContent(binary + "\n[S]\nk=1\n");
    ini.setValue("S", "k", "2");
    // The comparison is on raw bytes. Changing a key in another section must not push this line
    // through a text decoding that would replace bytes such as 0xFF; only its line ending becomes
    // CRLF.
    EXPECT_TRUE(ini.content().startsWith(binary + "\r\n"));
}

TEST(IniFile, MissingFileReadsAsEmptyAndSavesAtomically) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/conf.ini";
    IniFile ini;
    // A missing file is a normal start and not an error, so load returns true and leaves no
    // sections.
    EXPECT_TRUE(ini.load(path));
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.setValue("S", "k", "v");
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nk=v\r\n"));
    // Saving creates the file but not its folder, and the caller learns of it only through the
    // returned false.
    EXPECT_FALSE(ini.save(dir.path() + "/missing-folder/conf.ini"));
}
