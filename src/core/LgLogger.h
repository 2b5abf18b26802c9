// LgLogger: one plain-text log file, opened once and appended to line by line. Every operation traps its own
// failures: it stores an error context, number and text, clears Executed and returns normally.
#pragma once

#include <QFile>
#include <QString>
#include <array>
#include <cstdint>

class LgLogger {
public:
    // Error contexts; for the three fixed ones the stored error number is the context code itself.
    static constexpr std::uint32_t kContextPlatform = 0x80040000;    // a platform call failed
    static constexpr std::uint32_t kContextAlreadyOpen = 0x80040001; // "File già aperto"
    static constexpr std::uint32_t kContextNoFileName = 0x80040002;  // "Parametro file non fornito"
    static constexpr std::uint32_t kContextNoPath = 0x80040003;      // "Path o file inesistente" (reserved)

    // File modes of CreateLog.
    static constexpr int kModeCreate = 2; // create (replacing any file) and open for writing
    static constexpr int kModeAppend = 8; // open an existing file for appending; fails when it is missing

    LgLogger() = default;
    ~LgLogger();
    LgLogger(const LgLogger&) = delete;
    LgLogger& operator=(const LgLogger&) = delete;

    [[nodiscard]] QString FileName() const { return m_fileName; }
    [[nodiscard]] QString FilePath() const { return m_filePath; }
    [[nodiscard]] bool Executed() const { return m_executed; }

    void CreateLog(const QString& path, int mode);
    void CloseLog();
    // Writes the text followed by CR LF; the line is in the file when the call returns.
    void WriteLine(const QString& line);
    // Fills status with the operation called before it, the stored error number (decimal, as a signed 32-bit
    // number) and the error text; then clears the error.
    void GetErrStatus(std::array<QString, 3>& status);
    // Appends every line of a text file.
    void CopyFromFile(const QString& path);

    [[nodiscard]] bool isOpen() const { return m_isOpen; }
    [[nodiscard]] std::uint32_t contextCode() const { return m_context; }

private:
    void begin(const char* operation);
    void fail(std::uint32_t context, std::int32_t number, const QString& text);
    void failPlatform(const QFile& file);
    void succeed();
    [[nodiscard]] bool writeBytes(const QByteArray& bytes);

    QFile m_file;
    bool m_isOpen = false;
    bool m_executed = true;
    std::uint32_t m_context = 0;
    std::int32_t m_errorNumber = 0;
    QString m_errorText;
    QString m_lastOperation;
    QString m_fileName;
    QString m_filePath;
};
