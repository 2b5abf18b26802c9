// The common utilities: file operations, text files, codes, random numbers and the hand-over to the viewer.
#include "core/DesktopService.h"
#include "core/Utilities.h"
#include "core/platform/PlatformLayer.h"
#include "support/ProgramFolderTest.h"
#include "support/ScriptedPresenter.h"

#include <QDir>
#include <QFile>
#include <limits>
#include <set>

namespace {

// Records the programs started instead of starting them.
class RecordingDesktop final : public DesktopService {
public:
    bool openDocument(const QString& path) override {
        documents.append(path);
        // Answering true lets the calling code go on as if the document had been opened.
        return true;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        programs.append(program);
        programArguments.append(arguments);
        return true;
    }
    void beep() override {}
    void setClipboardText(const QString&) override {}

    QStringList documents;
    // This list and programArguments grow together, so the same index in both belongs to one
    // start.
    QStringList programs;
    QList<QStringList> programArguments;
};

} // namespace

using UtilityTest = ProgramFolderTest;

TEST_F(UtilityTest, WildcardsFindAndDeleteOnlyWhatMatches) {
    ASSERT_TRUE(QDir().mkpath(inSystem("grafiqo")));
    // The names differ in extension, in a longer stem and in having no extension, so a pattern
    // that matches too much or too little shows up.
    for (const char* name : {"123.GGB", "123.GGV", "1234.GGB", "123"}) {
        writeBytes(inSystem(QString("grafiqo/") + name), "x");
    }
    // The folder is spelled with backslashes and in lower case, and 123.ggb is asked for although
    // 123.GGB was written; the utilities have to find the files all the same.
    const QString folder = AddBackslash(home() + "\\system") + "grafiqo\\";
    EXPECT_TRUE(FileExists(folder + "123.ggb"));
    EXPECT_TRUE(FileExists(folder + "*.GGV"));
    EXPECT_FALSE(FileExists(folder + "999.*"));
    EXPECT_FALSE(FileExists(folder)); // a folder is not a file

    // No match gives false and deletes nothing, so all four files are still there.
    EXPECT_FALSE(DeleteFileIfAny(folder + "999.*"));
    EXPECT_EQ(QDir(inSystem("grafiqo")).entryList(QDir::Files).size(), 4);
    // This takes 123.GGB, 123.GGV and also 123, which has no dot at all. 1234.GGB stays because
    // the part before the dot has to match whole.
    EXPECT_TRUE(DeleteFileIfAny(folder + "123.*"));
    EXPECT_EQ(QDir(inSystem("grafiqo")).entryList(QDir::Files), QStringList{"1234.GGB"});
    EXPECT_TRUE(DeleteFileIfAny(folder + "*.*"));
    EXPECT_TRUE(QDir(inSystem("grafiqo")).entryList(QDir::Files).isEmpty());
}

TEST_F(UtilityTest, CopyReplacesTheTarget) {
    writeBytes(home() + "/a.txt", "nuovo");
    writeBytes(home() + "/b.txt", "vecchio contenuto");
    // The new content has 5 bytes and the old one 17, so bytes left over from the old file would
    // show in the comparison.
    EXPECT_TRUE(CopyFileOver(home() + "\\a.txt", home() + "\\b.txt"));
    EXPECT_EQ(readBytes(home() + "/b.txt"), QByteArray("nuovo"));
    // A missing source must not cost the target its content.
    EXPECT_FALSE(CopyFileOver(home() + "/missing.txt", home() + "/b.txt"));
    EXPECT_EQ(readBytes(home() + "/b.txt"), QByteArray("nuovo"));
    EXPECT_FALSE(CopyFileOver(home() + "/a.txt", home() + "/no/such/folder/c.txt"));
}

TEST_F(UtilityTest, FoldersAndTrailingSeparators) {
    // 0 stands for success and 99 for failure, here caused by an empty path.
    EXPECT_EQ(MakeFolder(home() + "\\QOTARN\\works"), 0);
    EXPECT_TRUE(QDir(home() + "/QOTARN/works").exists());
    EXPECT_EQ(MakeFolder({}), 99);

    struct Case {
        const char* in;
        const char* out;
    };
    // Besides adding the final separator, the function turns backslashes into slashes and reduces
    // a doubled separator at the end to one. An empty path stays empty, since adding a slash would
    // turn it into the root.
    const Case cases[] = {
        {"C:\\QOTARN", "C:/QOTARN/"}, {"C:\\QOTARN\\", "C:/QOTARN/"}, {"/a/b//", "/a/b/"}, {"/", "/"}, {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(AddBackslash(c.in), c.out) << c.in;
    }
}

TEST_F(UtilityTest, TextFilesEndWithCrLfAndTellTheOutcomeWhenAsked) {
    // Messages land in this presenter. There are none while the third argument is left out, and
    // one per call when it is true, whether the write succeeds or not.
    ScopedScriptedPresenter presenter;
    const QString path = home() + "\\system\\report.sys";
    // Longer than the text written next, so the write has to cut the file and not just replace its
    // beginning.
    writeBytes(inSystem("report.sys"), "a much longer old content");
    EXPECT_EQ(WriteTextFile("riga 1\r\nriga è", path), 0);
    // The last line gains the CRLF it lacked, and è is stored as the two UTF-8 bytes C3 A8.
    // Reading returns the text with that added line end.
    EXPECT_EQ(readBytes(inSystem("report.sys")), QByteArray("riga 1\r\nriga \xc3\xa8\r\n"));
    EXPECT_EQ(ReadTextFile(path), "riga 1\r\nriga è\r\n");
    EXPECT_TRUE(presenter->calls().isEmpty());

    EXPECT_EQ(WriteTextFile("x", path, true), 0);
    EXPECT_EQ(WriteTextFile("x", home() + "/no/such/folder/f.txt", true), 99);
    ASSERT_EQ(presenter->calls().size(), 2);
    EXPECT_EQ(presenter->calls()[0].text, "File scritto con successo! Grazie.");
    EXPECT_EQ(presenter->calls()[1].text, "Attenzione errore nella funzione");
    EXPECT_TRUE(ReadTextFile(home() + "/missing.txt").isEmpty());
}

// Known answers of FNV-1a from its reference test suite (www.isthe.com/chongo/src/fnv/test_fnv.c).
TEST(TimeStampCodes, HashesAreFnv1a) {
    // With no byte to mix in, the result is the FNV offset basis itself.
    EXPECT_EQ(static_cast<std::uint32_t>(hashText32("")), 0x811c9dc5u);
    EXPECT_EQ(static_cast<std::uint32_t>(hashText32("a")), 0xe40c292cu);
    EXPECT_EQ(static_cast<std::uint32_t>(hashText32("foobar")), 0xbf9cf968u);
    EXPECT_EQ(hashText64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(hashText64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(hashText64("foobar"), 0x85944171f73967e8ull);
}

TEST(TimeStampCodes, CodeIsNeverNegativeAndAlwaysA32BitNumber) {
    EXPECT_EQ(TimeStampCode("foobar"), "1080231576"); // |0xbf9cf968 as signed|
    // 0xe40c292c is 3826002220 unsigned and -468965076 as a signed 32-bit number; the code is that
    // number without its sign.
    EXPECT_EQ(TimeStampCode("a"), "468965076");
    // "Y7Tdo2" hashes to 0x80000000, whose absolute value does not fit in 32 bits.
    EXPECT_EQ(static_cast<std::uint32_t>(hashText32("Y7Tdo2")), 0x80000000u);
    // The absolute value would be 2147483648, one more than the largest signed 32-bit number, so
    // the code is held at 2147483647. Hash 2147483647 gives the same code, so codes are not
    // unique.
    EXPECT_EQ(TimeStampCode("Y7Tdo2"), "2147483647");
    EXPECT_EQ(TimeStampCodeFromHash(-5), "5");
    EXPECT_EQ(TimeStampCodeFromHash(2147483647), "2147483647");
    // The 64-bit form is printed unsigned: this hash has its top bit set and would be negative as
    // a signed number.
    EXPECT_EQ(TimeStampName("foobar"), "9625390261332436968");
    EXPECT_EQ(TimeStampCode("07/03/2024 09:05:04"), TimeStampCode("07/03/2024 09:05:04"));
}

TEST(RandomNumbers, DrawsStayInRangeAndCoverIt) {
    std::set<int> seen;
    // The chance that one given value out of ten never turns up in 2000 draws is 0.9 to the power
    // 2000, below 10 to the minus 90, so the check for ten different values does not fail by bad
    // luck.
    for (int i = 0; i < 2000; ++i) {
        const int value = RandomInRange(1, 10);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 10);
        seen.insert(value);
        const double real = RandomReal();
        ASSERT_GE(real, 0.0);
        ASSERT_LT(real, 1.0);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(RandomInRange(7, 7), 7);
    // Bounds in the wrong order are accepted and mean the range from 0 to 50.
    const int swapped = RandomInRange(50, 0);
    EXPECT_GE(swapped, 0);
    EXPECT_LE(swapped, 50);
    // This range has 4294967296 values, a count that does not fit in an int. Any int is a valid
    // result, so the call only has to return.
    const int wide = RandomInRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    (void)wide;
}

TEST(RandomNumbers, FixedSeedRepeatsAndFileNamesAreUsable) {
    // The generator's state lives outside the test, so seeding it twice with the same number has
    // to bring back the same first draw for the same range.
    seedRandom(42);
    const int first = RandomInRange(0, 1000000);
    seedRandom(42);
    EXPECT_EQ(RandomInRange(0, 1000000), first);
    seedRandom();
    const QString name = randomFileName();
    EXPECT_EQ(name.size(), 8);
    for (const QChar c : name) {
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << name.toStdString();
    }
}

TEST_F(UtilityTest, ViewerGetsItsCommandFileAndIsStartedWithoutWaiting) {
    auto recorder = std::make_unique<RecordingDesktop>();
    // Ownership moves to setDesktopService() on the next line, so a plain pointer is kept for
    // reading the records. Use it only until the previous service is put back.
    RecordingDesktop* desktop = recorder.get();
    auto previous = setDesktopService(std::move(recorder));
    // A relative path with backslashes. The checks below show that it and the program name are
    // both resolved from the home folder.
    settings().FileComandoVisualizzatore = "SYSTEM\\spool\\visualizzatore.cmd";
    settings().skinInUse = "default.skn";
    ASSERT_TRUE(QDir().mkpath(inSystem("spool")));

    EXPECT_EQ(HandToViewer("modules\\viewer", true, "/tmp/immagine.bmp", "Pannello registrazione software"), 0);
    const QString command = inSystem("spool/visualizzatore.cmd");
    // The whole file is compared, so the order of the lines, the uneven blanks around the equals
    // signs and the empty entries all count. The footer can match only with the clock fixed at
    // that moment.
    EXPECT_EQ(readBytes(command), QByteArray("[Documento]\r\n"
                                             "NumeroPagine = 1\r\n"
                                             "TitoloDocumento=CV Printing System\r\n"
                                             "SkinPannelloConPath=default.skn\r\n"
                                             "TipoDocumento = IMG\r\n"
                                             "FileImmagine1=/tmp/immagine.bmp\r\n"
                                             "CommentoImmagine1=Pannello registrazione software\r\n"
                                             "FileRTF=\r\n"
                                             "FileTXT=\r\n"
                                             "TestoNotePiePagina=Data sistema : 07/03/2024 09:05:04\r\n"
                                             "TestoCartiglioSup=\r\n"
                                             "TestoCartiglioInf=\r\n"));
    ASSERT_EQ(desktop->programs.size(), 1);
    EXPECT_EQ(desktop->programs.first(), home() + "/modules/viewer");
    // The viewer gets one argument, the full path of the command file; everything else it needs
    // stands inside that file.
    EXPECT_EQ(desktop->programArguments.first(), QStringList{command});

    // With false no program is started: the count stays at one from the call before, while the
    // answer is still 0.
    EXPECT_EQ(HandToViewer("modules\\viewer", false, "/tmp/x.bmp", "c"), 0);
    EXPECT_EQ(desktop->programs.size(), 1);
    settings().FileComandoVisualizzatore.clear();
    // Without a name for the command file there is nowhere to write, and the answer is 99.
    EXPECT_EQ(HandToViewer("modules\\viewer", true, "/tmp/x.bmp", "c"), 99);
    // Puts the earlier service back for tests that run later in the same process.
    setDesktopService(std::move(previous));
}

TEST_F(UtilityTest, DefaultCaptureGoesToTheSpoolFolder) {
    EXPECT_EQ(SpoolFolder(), inSystem("spool/"));
    // Set without a final separator, which has to be added before the file name is appended.
    settings().folders.dirSpoolSystema = home() + "/altro/spool";
    EXPECT_EQ(DefaultScreenShotFile(), home() + "/altro/spool/immagine.bmp");
}
