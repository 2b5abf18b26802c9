// The logs: the logger class, the entry formats and the opening of the six logs.
#include "core/Logs.h"
#include "qotarn_version.h"
#include "support/ProgramFolderTest.h"

#include <QDir>
#include <QFile>
#include <array>

namespace {

// Rule line of the entry formats 3, 4, 5 and 7, which must be exactly 67 underscores wide.
const QString kRule67(67, '_');

} // namespace

// Adds the logs folder, which the logger does not create by itself, to the common program folder.
// The logs are closed before the base class tears down, so that none is still open at that point.
class LogTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(inSystem("logs")));
    }
    void TearDown() override {
        CloseLogs();
        ProgramFolderTest::TearDown();
    }
    [[nodiscard]] QString logPath(const QString& name) const { return inSystem("logs/" + name); }
    [[nodiscard]] QString logText(const QString& name) const { return QString::fromUtf8(readBytes(logPath(name))); }
};

TEST_F(LogTest, LineIsInTheFileOnceWriteLineReturns) {
    LgLogger logger;
    logger.CreateLog(logPath("a.log"), LgLogger::kModeCreate);
    ASSERT_TRUE(logger.Executed());
    EXPECT_EQ(logger.FileName(), "a.log");
    EXPECT_EQ(logger.FilePath(), inSystem("logs/"));
    logger.WriteLine("prima riga");
    logger.WriteLine({});
    // The file is read while the logger still has it open, so WriteLine must have handed its text
    // over before returning. An empty line gives just a CRLF.
    EXPECT_EQ(readBytes(logPath("a.log")), QByteArray("prima riga\r\n\r\n"));
    logger.CloseLog();

    LgLogger again;
    again.CreateLog(logPath("a.log"), LgLogger::kModeAppend);
    again.WriteLine("àggiunta");
    // Append mode keeps the earlier lines, and text is written as UTF-8: "à" becomes the two bytes
    // C3 A0.
    EXPECT_EQ(readBytes(logPath("a.log")), QByteArray("prima riga\r\n\r\n\xc3\xa0ggiunta\r\n"));
}

TEST_F(LogTest, SecondCreateFailsAndKeepsTheFirstFileOpen) {
    LgLogger logger;
    logger.CreateLog(logPath("a.log"), LgLogger::kModeCreate);
    logger.CreateLog(logPath("b.log"), LgLogger::kModeCreate);
    EXPECT_FALSE(logger.Executed());
    std::array<QString, 3> status;
    // Reading the status also clears it: Executed is true right afterwards and the second read
    // gives code 0. Callers who need the details must keep the array from the first read.
    logger.GetErrStatus(status);
    EXPECT_EQ(status[0], "CreateLog");
    EXPECT_EQ(status[1], "-2147221503"); // 0x80040001 as a signed 32-bit number
    EXPECT_EQ(status[2], "File già aperto");
    EXPECT_TRUE(logger.Executed());
    logger.GetErrStatus(status);
    EXPECT_EQ(status[1], "0");
    EXPECT_TRUE(status[2].isEmpty());

    logger.WriteLine("ancora nel primo");
    // The refused call must not disturb the logger: it goes on writing to a.log, and b.log is not
    // even created.
    EXPECT_EQ(readBytes(logPath("a.log")), QByteArray("ancora nel primo\r\n"));
    EXPECT_FALSE(QFile::exists(logPath("b.log")));
}

TEST_F(LogTest, FailuresAreStoredNeverRaised) {
    std::array<QString, 3> status;
    LgLogger logger;
    logger.CreateLog(logPath("a.log"), LgLogger::kModeCreate);
    logger.CloseLog();
    // The first file is closed beforehand, so the failure comes from the empty name and not from a
    // file already open. Its code is one above the "already open" one, and the old file name and
    // path are gone.
    logger.CreateLog({}, LgLogger::kModeCreate);
    logger.GetErrStatus(status);
    EXPECT_EQ(status[1], "-2147221502");
    EXPECT_EQ(status[2], "Parametro file non fornito");
    EXPECT_TRUE(logger.FileName().isEmpty());
    EXPECT_TRUE(logger.FilePath().isEmpty());

    // Append mode needs an existing file and does not create one. The refusal comes from the
    // system and not from the logger's own checks, which the context code tells apart.
    logger.CreateLog(logPath("missing.log"), LgLogger::kModeAppend);
    EXPECT_FALSE(logger.Executed());
    EXPECT_EQ(logger.contextCode(), LgLogger::kContextPlatform);
    EXPECT_TRUE(logger.FileName().isEmpty());
    EXPECT_FALSE(QFile::exists(logPath("missing.log")));

    // Writing without an open file only records a failure under the name of the method; nothing is
    // thrown. Closing in the same state counts as success.
    logger.WriteLine("nowhere");
    EXPECT_FALSE(logger.Executed());
    logger.GetErrStatus(status);
    EXPECT_EQ(status[0], "WriteLine");
    EXPECT_NE(status[1], "0");

    logger.CloseLog();
    EXPECT_TRUE(logger.Executed());
}

TEST_F(LogTest, CopyFromFileAppendsEveryLine) {
    // The source mixes LF and CRLF and lacks a final line ending. Lines are copied one by one, so
    // each of the three, the last included, ends with CRLF in the log.
    writeBytes(home() + "/source.txt", "uno\ndue\r\ntre");
    LgLogger logger;
    logger.CreateLog(logPath("a.log"), LgLogger::kModeCreate);
    logger.CopyFromFile(home() + "/source.txt");
    EXPECT_TRUE(logger.Executed());
    EXPECT_EQ(readBytes(logPath("a.log")), QByteArray("uno\r\ndue\r\ntre\r\n"));
    logger.CopyFromFile(home() + "/missing.txt");
    EXPECT_FALSE(logger.Executed());
}

TEST_F(LogTest, EntryFormats) {
    LgLogger logger;
    logger.CreateLog(logPath("f.log"), LgLogger::kModeCreate);
    const QString dated = "07/03/2024 : testo";
    const QString version =
        QStringLiteral("%1.%2.%3").arg(QOTARN_VERSION_MAJOR).arg(QOTARN_VERSION_MINOR).arg(QOTARN_VERSION_PATCH);
    struct Case {
        int format;
        QString expected;
    };
    // Format 2 is the bare text; 3, 4 and 5 put a rule above, below or on both sides of the dated
    // line; 7 is the full block with program, version, date and time. Others, such as 6 or the
    // unknown 99, fall back to the plain dated line.
    const Case cases[] = {
        {0, dated},
        {1, dated},
        {2, "testo"},
        {3, kRule67 + "\r\n" + dated},
        {4, dated + "\r\n" + kRule67},
        {5, kRule67 + "\r\n" + dated + "\r\n" + kRule67},
        {6, dated},
        {99, dated},
        {7, kRule67 + "\r\n(" + programFileName() + "  [" + version + "])\r\n07/03/2024 alle 09:05:04\r\ntesto\r\n" +
                kRule67},
    };
    for (const Case& c : cases) {
        // A second CreateLog on an open logger fails, so the log is closed first. Create mode then
        // empties the file, and each case is compared with its own entry alone.
        logger.CloseLog();
        logger.CreateLog(logPath("f.log"), LgLogger::kModeCreate);
        WriteLogEntry(logger, "testo", c.format);
        EXPECT_EQ(logText("f.log"), c.expected + "\r\n") << "format " << c.format;
    }
}

TEST_F(LogTest, FirstStartCreatesSixLogsWithTheHeaderAndLaterStartsAppend) {
    settings().FileLogSistema = "sistema.log";
    StartLogs();
    EXPECT_EQ(settings().folders.DirLogs, inSystem("logs/"));
    const QString header = "LOGGER : PRIMA INIZIALIZZAZIONE\r\n" + QString(35, '_') +
                           "\r\nData odierna inizio attività : 07/03/2024 09:05:04\r\n";
    const QStringList names{"sistema.log", "cattura.log", "db.log", "korbaerr.log", "korbastaff.log", "korbasto.log"};
    for (const QString& name : names) {
        EXPECT_EQ(logText(name), header) << name.toStdString();
    }
    // Six names and six files: starting the logs must leave nothing else in the folder.
    EXPECT_EQ(QDir(inSystem("logs")).entryList(QDir::Files).size(), names.size());
    WriteLogEntry(appLog(LogId::System), "Ingresso programma", 7);

    CloseLogs();
    // The test clock moves on by 3600 seconds, from 09:05:04 to 10:05:04, so the second entry can
    // be told from the first. The files exist by now, so this start appends and writes no header
    // again.
    m_clock->advance(3600);
    StartLogs();
    WriteLogEntry(appLog(LogId::System), "Ingresso programma", 7);
    const QString system = logText("sistema.log");
    EXPECT_EQ(system.count("LOGGER : PRIMA INIZIALIZZAZIONE"), 1);
    EXPECT_EQ(system.count("Ingresso programma"), 2);
    EXPECT_TRUE(system.contains("07/03/2024 alle 10:05:04"));
    EXPECT_EQ(logText("korbaerr.log"), header);
}

TEST_F(LogTest, MissingLogFolderIsNotCreatedAndWritesFailSilently) {
    // The folder is given relative to the system folder and does not exist. StartLogs must leave
    // it so: each later write fails inside the logger, and the program carries on without logs.
    settings().DirLogs = "\\assente";
    StartLogs();
    EXPECT_FALSE(QFile::exists(inSystem("assente")));
    LgLogger& log = appLog(LogId::Error);
    EXPECT_FALSE(log.Executed());
    EXPECT_EQ(log.contextCode(), LgLogger::kContextPlatform);
    WriteLogEntry(log, "Apertura programma da precedente interruzione QOTARN", 7);
    EXPECT_FALSE(log.Executed());
    EXPECT_FALSE(QFile::exists(inSystem("assente")));
}
