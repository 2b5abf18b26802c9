// The configuration cycle: ciphered sys.key, the sys.sys override, the transient temp.dat, readers and writers.
#include "core/ConfigFile.h"
#include "crypto/CipherProcedures.h"
#include "crypto/CipherSettings.h"
#include "support/ProgramFolderTest.h"
#include "support/ScriptedPresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Checks how the configuration travels between disk and the shared settings() record. A test lays
// down sys.key through storeKey(), or a plain sys.sys that takes precedence over it, runs the
// readers or writers, and compares the record or the bytes left on disk. decipheredKey() looks
// into sys.key without using the readers under test. Because settings() outlives each call, round
// trips reset or spoil it before reading back, so that a right value can only have come from the
// file. The sample text below holds a key with a space before its equals sign, a non-ASCII key and
// an unknown section, all of which must survive.
const QByteArray kPlain = "[STRUTTURA SISTEMA]\r\n"
                          "FileLogSistema=sistema.log\r\n"
                          "DBStaff =personale.cvd\r\n"
                          "[SETTAGGI INTERFACCIA]\r\n"
                          "SuonoAudio=0\r\n"
                          "[PROFILO UTENTE]\r\n"
                          "Città=Trento\r\n"
                          "[ESTENSIONE INSTALLATORE]\r\n"
                          "chiave=valore\r\n";

} // namespace

// Helpers for preparing and inspecting sys.key. Their plain working files go into home(), not the
// system folder, and are removed after use, so tests that list the system folder see only what the
// code under test left there.
class ConfigFileTest : public ProgramFolderTest {
protected:
    // Enciphers plain text into sys.key as an installer would.
    void storeKey(const QByteArray& plain) {
        const QString source = home() + "/plain.txt";
        writeBytes(source, plain);
        ASSERT_EQ(CifraFile(source, inSystem("sys.key"), fixedCipherKey()), 0);
        QFile::remove(source);
    }
    // The text with the two database passwords added to its system structure.
    static QByteArray withPasswords(QByteArray plain) {
        // The password value is itself ciphered text inside the configuration, so it stays
        // unreadable even once sys.key is deciphered. The second key carries a space before the
        // equals sign, and that space is part of its name.
        const QByteArray password = CifraTesto("segreta").toUtf8();
        plain.replace("[STRUTTURA SISTEMA]\r\n",
                      "[STRUTTURA SISTEMA]\r\nPWDBRecords=" + password + "\r\nPWDBStaff =" + password + "\r\n");
        return plain;
    }
    // sys.key deciphered, as a check independent of the readers.
    QByteArray decipheredKey() {
        const QString target = home() + "/check.txt";
        // A function returning a value cannot use ASSERT, hence EXPECT: on failure the test goes
        // on with whatever bytes were read.
        EXPECT_EQ(DecifraFile(inSystem("sys.key"), target, fixedCipherKey()), 0);
        const QByteArray bytes = readBytes(target);
        QFile::remove(target);
        return bytes;
    }
};

TEST_F(ConfigFileTest, ReadersFillTheRecordFromTheCipheredFileAndLeaveNoCopy) {
    storeKey(kPlain);
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_FALSE(tempCopyExists());
    ASSERT_TRUE(ReadInterfaceSettings());
    ASSERT_TRUE(ReadUserProfile());
    ASSERT_TRUE(ReadAuthorProfile());
    ASSERT_TRUE(ReadDistributorProfile());
    EXPECT_FALSE(tempCopyExists());
    EXPECT_EQ(settings().FileLogSistema, "sistema.log");
    EXPECT_EQ(settings().DBStaff, "personale.cvd");
    EXPECT_EQ(settings().FileLogCattura, "cattura.log"); // missing key: its default
    EXPECT_EQ(settings().SuonoAudio, "0");
    // Also absent from the sample text, so this is the default and not a value read.
    EXPECT_EQ(settings().ManutenzioneAutomatica, "-1");
    EXPECT_EQ(settings().Città, "Trento");
}

TEST_F(ConfigFileTest, SavedUserProfileComesBackWithItsLogo) {
    storeKey(kPlain);
    settings().Istituzione = "Policlinico";
    settings().NomeCapo = "Dott.ssa Bianchi";
    settings().Città = "Forlì";
    settings().FileLogoTestata = "/loghi/reparto.png";
    ScopedScriptedPresenter presenter;
    ASSERT_TRUE(WriteUserProfile());
    EXPECT_FALSE(tempCopyExists());
    // A successful save is silent; the presenter is there to catch any message.
    EXPECT_TRUE(presenter->calls().isEmpty());

    // Wipes what was just saved, so the values checked below must come from sys.key.
    settings() = defaultSettings();
    ASSERT_TRUE(ReadUserProfile());
    EXPECT_EQ(settings().Istituzione, "Policlinico");
    EXPECT_EQ(settings().NomeCapo, "Dott.ssa Bianchi");
    EXPECT_EQ(settings().Città, "Forlì");
    EXPECT_EQ(settings().FileLogoTestata, "/loghi/reparto.png");

    // The rest of the file is untouched, the unknown section included.
    const QByteArray stored = decipheredKey();
    EXPECT_TRUE(stored.contains("[ESTENSIONE INSTALLATORE]\r\nchiave=valore\r\n"));
    EXPECT_TRUE(stored.contains("FileLogo=/loghi/reparto.png\r\n"));
    // The one logo setting is written under both keys, so that a reader of either finds it.
    EXPECT_TRUE(stored.contains("FileLogoTestata =/loghi/reparto.png\r\n"));
}

TEST_F(ConfigFileTest, LetterheadLogoIsReadFromEitherKey) {
    struct Case {
        QByteArray lines;
        QString expected;
    };
    // FileLogo wins when it has a value, and an empty one falls back to FileLogoTestata: a.png
    // with an empty FileLogo gives a.png, but with b.png it gives b.png. The last case follows one
    // that left b.png in the record, so it also shows that a missing key resets the setting.
    const Case cases[] = {
        {"FileLogoTestata =a.png\r\n", "a.png"},
        {"FileLogo=b.png\r\n", "b.png"},
        {"FileLogoTestata =a.png\r\nFileLogo=\r\n", "a.png"},
        {"FileLogoTestata =a.png\r\nFileLogo=b.png\r\n", "b.png"},
        {"", ""},
    };
    for (const Case& c : cases) {
        writeBytes(inSystem("sys.sys"), "[PROFILO UTENTE]\r\n" + c.lines);
        ASSERT_TRUE(ReadUserProfile());
        EXPECT_EQ(settings().FileLogoTestata, c.expected) << c.lines.constData();
    }
}

TEST_F(ConfigFileTest, InterfaceSettingsWrittenAndReadBack) {
    storeKey(kPlain);
    settings().SuonoAudio = SettingFromBool(true);
    settings().MusicaSottofondo = "True";
    ASSERT_TRUE(WriteInterfaceSettings());
    settings() = defaultSettings();
    // Set to differ from the -1 that SettingFromBool(true) stored, so the check below cannot pass
    // on a leftover value. The text True, by contrast, is stored and read back as it stands.
    settings().SuonoAudio = "0";
    ASSERT_TRUE(ReadInterfaceSettings());
    EXPECT_EQ(settings().SuonoAudio, "-1");
    EXPECT_EQ(settings().MusicaSottofondo, "True");
    EXPECT_FALSE(tempCopyExists());
}

TEST_F(ConfigFileTest, PlainOverrideIsReadAndWrittenAndEnciphered) {
    writeBytes(inSystem("sys.sys"), kPlain);
    ASSERT_TRUE(EncipherPlainOverride());
    EXPECT_EQ(decipheredKey(), kPlain);
    // Enciphering the override does not retire it: sys.sys is still the source, and reading must
    // not delete it as it would a transient copy.
    EXPECT_EQ(ConfigSource(), inSystem("sys.sys"));
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_TRUE(QFile::exists(inSystem("sys.sys")));
    EXPECT_EQ(settings().FileLogSistema, "sistema.log");

    settings().Istituzione = "ASL";
    ASSERT_TRUE(WriteUserProfile());
    EXPECT_TRUE(readBytes(inSystem("sys.sys")).contains("Istituzione=ASL\r\n"));
    // With an override in use, one write has to reach both files; otherwise removing sys.sys later
    // would bring back the old settings.
    EXPECT_TRUE(decipheredKey().contains("Istituzione=ASL\r\n"));
    EXPECT_FALSE(tempCopyExists());
}

TEST_F(ConfigFileTest, NoOverrideMeansNothingToEncipher) {
    // Having no override counts as success, and no empty sys.key may be created.
    EXPECT_TRUE(EncipherPlainOverride());
    EXPECT_FALSE(QFile::exists(inSystem("sys.key")));
}

TEST_F(ConfigFileTest, MissingConfigurationReadsDefaultsAndAWriteStartsANewOne) {
    // The source is named even though the file does not exist yet, which gives a first write its
    // target.
    EXPECT_EQ(ConfigSource(), inSystem("sys.key"));
    EXPECT_FALSE(tempCopyExists());
    // A value that is neither in a file nor the default, to show that reading replaces it with
    // sys.log rather than leaving it alone.
    settings().FileLogSistema = "altro.log";
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_EQ(settings().FileLogSistema, "sys.log");

    settings().NomeCapo = "Verdi";
    ASSERT_TRUE(WriteUserProfile());
    EXPECT_TRUE(decipheredKey().startsWith("[PROFILO UTENTE]\r\n"));
}

TEST_F(ConfigFileTest, DamagedConfigurationReadsDefaultsAndIsNeverOverwritten) {
    storeKey(kPlain);
    QByteArray damaged = readBytes(inSystem("sys.key"));
    damaged[20] = static_cast<char>(damaged[20] ^ 0x5a); // the second block holds nothing recognisable now
    damaged[5] = static_cast<char>(damaged[5] ^ 0x01);   // and the size descriptor breaks
    writeBytes(inSystem("sys.key"), damaged);

    // Reading damaged data still returns true and fills in defaults, so the result alone does not
    // tell a caller that the file was unusable.
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_EQ(settings().FileLogSistema, "sys.log");
    EXPECT_FALSE(tempCopyExists());

    ScopedScriptedPresenter presenter;
    settings().Istituzione = "X";
    // Writing must fail here: storing one section over a file that could not be deciphered would
    // lose all the others for good.
    EXPECT_FALSE(WriteUserProfile());
    ASSERT_EQ(presenter->calls().size(), 1);
    EXPECT_EQ(presenter->calls().first().colourCode, kColourRed);
    EXPECT_EQ(presenter->calls().first().text,
              "Attention error occurred while updating User profile in NELTA configuration template\r\n\r\n"
              "Please report to author Err. # ; 2093/34 on SYS.SYS");
    // This writer reports failure only through its return value, so the count of messages stays at
    // one.
    EXPECT_FALSE(WriteInterfaceSettings());
    EXPECT_EQ(presenter->calls().size(), 1); // silent
    EXPECT_EQ(readBytes(inSystem("sys.key")), damaged);
    EXPECT_FALSE(tempCopyExists());
}

TEST_F(ConfigFileTest, ConfigurationNotWholeBlocksIsTreatedAsDamaged) {
    // These are 15 bytes, which do not fill whole cipher blocks, so the content is refused by its
    // length alone.
    writeBytes(inSystem("sys.key"), "not a container");
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_FALSE(WriteInterfaceSettings());
    EXPECT_EQ(readBytes(inSystem("sys.key")), QByteArray("not a container"));
    EXPECT_FALSE(tempCopyExists());
}

TEST_F(ConfigFileTest, StaleCopyLeftByACrashIsNeverRead) {
    writeBytes(inSystem("temp.dat"), "[STRUTTURA SISTEMA]\r\nFileLogSistema=stale.log\r\n");
    // With sys.key unusable, a reader that fell back on the old temp.dat would return stale.log.
    // The expected sys.log shows that it did not, and the read also clears the copy away.
    writeBytes(inSystem("sys.key"), "not a container");
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_EQ(settings().FileLogSistema, "sys.log");
    EXPECT_FALSE(tempCopyExists());

    // Also when the plain override is the file in use.
    writeBytes(inSystem("temp.dat"), "[STRUTTURA SISTEMA]\r\nFileLogSistema=stale.log\r\n");
    // The section is present but empty, so the default is the right answer and any value found
    // could only come from the stale copy.
    writeBytes(inSystem("sys.sys"), "[STRUTTURA SISTEMA]\r\n");
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_EQ(settings().FileLogSistema, "sys.log");
    EXPECT_FALSE(tempCopyExists());
}

TEST_F(ConfigFileTest, ConfigurationIsReplacedInOneStep) {
    storeKey(kPlain);
    // A reader that had the old file open still sees it whole: the new file was renamed over it, not rewritten.
    QFile before(inSystem("sys.key"));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = readBytes(inSystem("sys.key"));
    settings().SuonoAudio = "0";
    ASSERT_TRUE(WriteInterfaceSettings());
    // The handle was opened before the write but is read only now. After a rename it still refers
    // to the old file, whereas rewriting in place would have shown it new or half-written bytes.
    EXPECT_EQ(before.readAll(), old);
    EXPECT_NE(readBytes(inSystem("sys.key")), old);
    // No staging file stays beside it.
    EXPECT_EQ(QDir(system()).entryList(QDir::Files), QStringList{"sys.key"});
}

TEST_F(ConfigFileTest, DropConfigCopyDeletesOnlyTheDatCopy) {
    writeBytes(inSystem("temp.dat"), "x");
    writeBytes(inSystem("sys.sys"), "x");
    DropConfigCopy(inSystem("sys.sys"));
    EXPECT_TRUE(QFile::exists(inSystem("sys.sys")));
    DropConfigCopy(inSystem("temp.dat"));
    EXPECT_FALSE(tempCopyExists());

    // A program folder whose path holds ".dat" keeps its override.
    QTemporaryDir parent;
    // The folder name clinica.data contains .dat, so a test for that text anywhere in the path
    // would delete the override. The decision has to rest on the file's own name.
    const QString folder = parent.path() + "/clinica.data/SYSTEM";
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBytes(folder + "/sys.sys", "[S]\r\n");
    DropConfigCopy(folder + "/sys.sys");
    EXPECT_TRUE(QFile::exists(folder + "/sys.sys"));
}

TEST_F(ConfigFileTest, SingleValueWriterTouchesOnlyTheGivenFile) {
    const QString file = home() + "/other.ini";
    writeBytes(file, "[A]\r\nk=1\r\n");
    ASSERT_TRUE(WriteConfigValue(file, "A", "k", "2"));
    ASSERT_TRUE(WriteConfigValue(file, "B", "Città", "Bari"));
    // An existing key is changed in place, while a new section is added at the end after a blank
    // line: k goes from 1 to 2, then [B] follows with its single key.
    EXPECT_EQ(readBytes(file), QByteArray("[A]\r\nk=2\r\n\r\n[B]\r\nCittà=Bari\r\n"));
    EXPECT_FALSE(QFile::exists(inSystem("sys.key")));
    // Missing folders are not created; the write just fails.
    EXPECT_FALSE(WriteConfigValue(home() + "/no/such/folder.ini", "A", "k", "v"));

    // The source of a ciphered configuration is sys.key itself: the value goes in, the text stays ciphered.
    storeKey(kPlain);
    ASSERT_TRUE(WriteConfigValue(ConfigSource(), "PROFILO UTENTE", "NomeCapo", "Bianchi"));
    // Searching the raw bytes for the name shows that the value was not written in plain text into
    // the ciphered file.
    EXPECT_FALSE(readBytes(inSystem("sys.key")).contains("Bianchi"));
    EXPECT_TRUE(decipheredKey().contains("NomeCapo=Bianchi\r\n"));
}

TEST_F(ConfigFileTest, TechnicianReadsAndStoresThePlainConfiguration) {
    // The passwords are needed because StorePlainConfig() refuses a text without them; the bare
    // sample would not get through.
    const QByteArray whole = withPasswords(kPlain);
    storeKey(whole);
    const Result<QByteArray> plain = ReadPlainConfig();
    ASSERT_TRUE(plain) << plain.error().toStdString();
    EXPECT_EQ(*plain, whole);
    EXPECT_FALSE(tempCopyExists());

    QByteArray edited = *plain;
    edited.replace("SuonoAudio=0", "SuonoAudio=-1");
    // The expected text below keeps CRLF, so storing has to turn lone LF line ends back into CRLF.
    edited.replace("\r\n", "\n"); // an editor that writes LF only
    ASSERT_TRUE(StorePlainConfig(edited).ok());
    EXPECT_FALSE(tempCopyExists());
    QByteArray expected = whole;
    expected.replace("SuonoAudio=0", "SuonoAudio=-1");
    EXPECT_EQ(decipheredKey(), expected);
}

TEST_F(ConfigFileTest, TechnicianStoreKeepsThePreviousFileAsBackup) {
    const QByteArray first = withPasswords(kPlain);
    storeKey(first);
    // Keeps the ciphered bytes, not the text, because the backup must be the former file byte for
    // byte.
    const QByteArray firstCiphered = readBytes(inSystem("sys.key"));
    QString error;
    QByteArray second = first;
    second.replace("SuonoAudio=0", "SuonoAudio=-1");
    ASSERT_TRUE(StorePlainConfig(second).ok());
    EXPECT_EQ(readBytes(inSystem("sys.key.bak")), firstCiphered);

    const QByteArray secondCiphered = readBytes(inSystem("sys.key"));
    ASSERT_TRUE(StorePlainConfig(first).ok());
    // Only one generation is kept: after the second store the backup holds the second file, and
    // the first ciphered file is gone.
    EXPECT_EQ(readBytes(inSystem("sys.key.bak")), secondCiphered); // replaced each time
    EXPECT_EQ(decipheredKey(), first);
}

// A configuration without its system structure or its database passwords would stop the program from opening its
// databases at the next start: it is refused with a reason naming what is missing, and nothing changes.
TEST_F(ConfigFileTest, TechnicianStoreRefusesAConfigurationThatIsNotWhole) {
    const QByteArray whole = withPasswords(kPlain);
    storeKey(whole);
    const QByteArray before = readBytes(inSystem("sys.key"));
    QByteArray noStaff = whole;
    noStaff.replace("PWDBStaff =", "Altro=");
    QByteArray foreign = whole;
    // Swaps both passwords for the same word ciphered under another key. A single replace reaches
    // both because withPasswords() gives them identical ciphered text. The keys are then present,
    // but their values do not decipher.
    foreign.replace(CifraTesto("segreta").toUtf8(), CifraTesto("segreta", "altra chiave").toUtf8());
    // Each text fails for a different reason, and only a fragment of the message is matched. In
    // the second case the text is cut at the first password, which leaves just the section header,
    // so both keys are named as missing.
    const struct {
        QByteArray text;
        const char* reason;
    } cases[] = {
        {"[SETTAGGI INTERFACCIA]\r\nSuonoAudio=0\r\n", "the section [STRUTTURA SISTEMA] is missing"},
        {whole.left(whole.indexOf("PWDBRecords")), "lacks the database password \"PWDBRecords\" and \"PWDBStaff \""},
        {noStaff, "lacks the database password \"PWDBStaff \""},
        {foreign, "\"PWDBRecords\" and \"PWDBStaff \" does not decipher with the cipher key in use"},
    };
    for (const auto& c : cases) {
        const Status refused = StorePlainConfig(c.text);
        const QString error = refused.error();
        EXPECT_FALSE(refused.ok());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        // The reason has to fit on one line.
        EXPECT_FALSE(error.contains('\n'));
        EXPECT_EQ(readBytes(inSystem("sys.key")), before);
        // A refusal must come before the backup is made, or a rejected text would already have
        // replaced the earlier sys.key.bak.
        EXPECT_FALSE(QFile::exists(inSystem("sys.key.bak")));
    }
}

// The readers decipher in memory: a temp.dat that cannot be written (here a folder in its place) costs nothing.
TEST_F(ConfigFileTest, ThePlainConfigurationNeverGoesToDisk) {
    storeKey(kPlain);
    ASSERT_TRUE(QDir().mkpath(inSystem("temp.dat")));
    ASSERT_TRUE(ReadSystemStructure());
    EXPECT_EQ(settings().FileLogSistema, "sistema.log");
    settings().SuonoAudio = "-1";
    ASSERT_TRUE(WriteInterfaceSettings());
    EXPECT_TRUE(decipheredKey().contains("SuonoAudio=-1\r\n"));
    // Lists files only, so the temp.dat folder does not appear; hidden ones are included to catch
    // a staging file under a dotted name.
    EXPECT_EQ(QDir(system()).entryList(QDir::Files | QDir::Hidden), QStringList{"sys.key"});
}

TEST_F(ConfigFileTest, StrayFilesOfKilledWritersAreRemoved) {
    // The subfolder must exist before the loop writes into it.
    ASSERT_TRUE(QDir().mkpath(inSystem("templates")));
    // A stray is known by its name alone, since all the files here hold the same single byte:
    // either temp.dat, or a configuration file name followed by a dot and six letters or digits.
    const QStringList strays{"temp.dat", "sys.key.AbC123", "sys.sys.x9Y8z7", "templates/sys.key.stampo.Q1w2E3"};
    // Near misses that must stay: bak has three characters and toolong7 has eight, while
    // qo.cvd.a1b2c3 has a fitting suffix on a file that is not a configuration.
    const QStringList kept{"sys.key",          "sys.key.bak", "sys.sys",      "templates/sys.key.stampo",
                           "sys.key.toolong7", "qo.cvd",      "qo.cvd.a1b2c3"};
    for (const QString& name : strays + kept) {
        writeBytes(inSystem(name), "x");
    }
    // The return value is the number of files removed, four here, one of them in the templates
    // subfolder.
    EXPECT_EQ(removeStrayConfigFiles(Installation(home())), strays.size());
    for (const QString& name : strays) {
        EXPECT_FALSE(QFile::exists(inSystem(name))) << name.toStdString();
    }
    for (const QString& name : kept) {
        EXPECT_TRUE(QFile::exists(inSystem(name))) << name.toStdString();
    }
}

TEST_F(ConfigFileTest, TextWithoutSectionsIsNotStored) {
    storeKey(kPlain);
    const QByteArray before = readBytes(inSystem("sys.key"));
    // Text without a section header is refused with a reason, and so is empty text; in both cases
    // sys.key stays as it was.
    const Status words = StorePlainConfig("just some words\n");
    EXPECT_FALSE(words.ok());
    EXPECT_FALSE(words.error().isEmpty());
    EXPECT_FALSE(StorePlainConfig({}).ok());
    EXPECT_EQ(readBytes(inSystem("sys.key")), before);
    EXPECT_FALSE(tempCopyExists());
}

TEST_F(ConfigFileTest, TechnicianGetsAClearReasonWhenThereIsNothingToRead) {
    QString error = ReadPlainConfig().error();
    EXPECT_TRUE(error.contains("sys.key not found")) << error.toStdString();
    // Here 32 bytes pass as whole blocks, so the failure comes from deciphering and not from the
    // length.
    writeBytes(inSystem("sys.key"), QByteArray(32, 'x'));
    error = ReadPlainConfig().error();
    EXPECT_TRUE(error.contains("does not decipher")) << error.toStdString();
    EXPECT_FALSE(tempCopyExists());

    // A file that cannot be read is not blamed on the key (a folder in its place: permissions do not stop root).
    QFile::remove(inSystem("sys.key"));
    ASSERT_TRUE(QDir().mkpath(inSystem("sys.key")));
    error = ReadPlainConfig().error();
    EXPECT_TRUE(error.startsWith("cannot read " + inSystem("sys.key"))) << error.toStdString();
    // Unlike damaged content, which reads as defaults and returns true, a file that cannot be
    // opened makes the reader return false.
    EXPECT_FALSE(ReadSystemStructure());
}
