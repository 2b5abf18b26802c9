// The log file class.
#include "core/LgLogger.h"

#include "core/Installation.h"

#include <QFileInfo>

// Writes one log file and keeps the outcome of its operations in member fields instead of
// returning it. Public operations that do work first record their name through begin(), then end
// in fail(), succeed() or a bare setting of the executed flag. CreateLog() must open the file
// before WriteLine() or CopyFromFile() can write; both go through writeBytes(), which stores an
// error when no file is open. GetErrStatus() reads the stored error and resets it.
LgLogger::~LgLogger() {
    CloseLog();
}

void LgLogger::begin(const char* operation) {
    m_lastOperation = QString::fromLatin1(operation);
}

void LgLogger::fail(std::uint32_t context, std::int32_t number, const QString& text) {
    m_context = context;
    m_errorNumber = number;
    m_errorText = text;
    m_executed = false;
}

void LgLogger::failPlatform(const QFile& file) {
    fail(kContextPlatform, static_cast<std::int32_t>(file.error()), file.errorString());
}

void LgLogger::succeed() {
    m_context = 0;
    m_errorNumber = 0;
    m_errorText.clear();
    m_executed = true;
}

void LgLogger::CreateLog(const QString& path, int mode) {
    begin("CreateLog");
    if (path.isEmpty()) {
        if (!m_isOpen) {
            // A failed creation leaves no name behind, also that of a file closed before.
            m_fileName.clear();
            m_filePath.clear();
        }
        fail(kContextNoFileName, static_cast<std::int32_t>(kContextNoFileName),
             QStringLiteral("Parametro file non fornito"));
        return;
    }
    if (m_isOpen) {
        // The open file stays open and keeps its name.
        fail(kContextAlreadyOpen, static_cast<std::int32_t>(kContextAlreadyOpen), QStringLiteral("File già aperto"));
        return;
    }
    // The names are cleared before anything can fail and set only after a successful open, so a
    // failed creation reports empty names.
    m_fileName.clear();
    m_filePath.clear();
    m_file.setFileName(NativePath(path));
    QIODevice::OpenMode openMode;
    if (mode == kModeCreate) {
        openMode = QIODevice::WriteOnly | QIODevice::Truncate;
    } else if (mode == kModeAppend) {
        // Qt would create a missing file when opening it for appending, so its absence has to be
        // tested beforehand.
        if (!m_file.exists()) {
            fail(kContextPlatform, static_cast<std::int32_t>(QFileDevice::OpenError),
                 QStringLiteral("File not found: %1").arg(m_file.fileName()));
            return;
        }
        openMode = QIODevice::WriteOnly | QIODevice::Append;
    } else {
        fail(kContextPlatform, static_cast<std::int32_t>(QFileDevice::OpenError),
             QStringLiteral("Invalid file mode %1").arg(mode));
        return;
    }
    // Unbuffered mode passes each write straight to the system instead of leaving it in QFile's
    // buffer.
    if (!m_file.open(openMode | QIODevice::Unbuffered)) {
        failPlatform(m_file);
        return;
    }
    m_isOpen = true;
    const QFileInfo info(m_file.fileName());
    m_fileName = info.fileName();
    m_filePath = info.absolutePath() + QLatin1Char('/');
    succeed();
}

void LgLogger::CloseLog() {
    begin("CloseLog");
    if (m_isOpen) {
        m_file.close();
        m_isOpen = false;
    }
    // Only the flag is set here. The number and text of an earlier failure stay stored, so
    // GetErrStatus() can still report them after closing; a successful write leaves them alone
    // too.
    m_executed = true;
}

bool LgLogger::writeBytes(const QByteArray& bytes) {
    if (!m_isOpen) {
        fail(kContextPlatform, static_cast<std::int32_t>(QFileDevice::WriteError), QStringLiteral("No log file open"));
        return false;
    }
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        failPlatform(m_file);
        return false;
    }
    m_executed = true;
    return true;
}

void LgLogger::WriteLine(const QString& line) {
    begin("WriteLine");
    (void)writeBytes(line.toUtf8() + "\r\n");
}

// Does not call begin(), so status[0] names the operation before it. A second call in a row gives
// the same name with "0" and an empty text. The context 0x80040001 appears as -2147221503.
void LgLogger::GetErrStatus(std::array<QString, 3>& status) {
    status[0] = m_lastOperation;
    status[1] = QString::number(m_errorNumber);
    status[2] = m_errorText;
    succeed();
}

void LgLogger::CopyFromFile(const QString& path) {
    begin("CopyFromFile");
    QFile source(NativePath(path));
    if (!source.open(QIODevice::ReadOnly)) {
        failPlatform(source);
        return;
    }
    // The source is read whole before the log is touched, so a read error leaves no partial copy
    // in it.
    QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        failPlatform(source);
        return;
    }
    // Line ends are first reduced to LF and then expanded, since expanding a CR LF directly would
    // double its CR. "a\r\nb" becomes "a\nb\n" and finally "a\r\nb\r\n".
    bytes.replace("\r\n", "\n");
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        bytes.append('\n');
    }
    bytes.replace("\n", "\r\n");
    (void)writeBytes(bytes);
}
