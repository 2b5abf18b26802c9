// The INI layer: sections of key=value lines, read and written without losing what it does not understand.
//
// Rules: UTF-8 text (a line that is not valid UTF-8 is read as Latin-1, as files typed on Windows are); section
// and key names are compared without regard to case; a key name keeps its final blanks ("DBStaff "), and a name
// that matches only once blanks are trimmed is found when no exact name exists; values lose surrounding blanks;
// lines starting with ';' or '#' are comments. Comments, unknown sections and malformed lines are kept byte for
// byte when the file is written back; every line is ended by CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class IniFile {
public:
    // Reads the file; a missing file reads as an empty one. False (and an empty content) when the file exists but
    // cannot be read.
    [[nodiscard]] bool load(const QString& path);
    void setContent(const QByteArray& bytes);
    // The whole text, every line ended by CR LF.
    [[nodiscard]] QByteArray content() const;
    // Replaces the file atomically (temporary file in the same folder, renamed over it).
    [[nodiscard]] bool save(const QString& path) const;

    [[nodiscard]] QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    [[nodiscard]] std::optional<QString> find(const QString& section, const QString& key) const;
    // Replaces the value of an existing key (keeping the key as written) or adds the key at the end of its
    // section, adding the section at the end of the file when it is missing. Line breaks in the value become
    // blanks, so a value can never add a line of its own.
    void setValue(const QString& section, const QString& key, const QString& value);

    // Removes the key's entry line from the section, when it is there.
    void remove(const QString& section, const QString& key);

    // Names of the sections present, in file order (a name repeated in the file is listed once).
    [[nodiscard]] QStringList sections() const;

private:
    struct Line {
        enum class Kind { Other, Section, Entry };
        Kind kind = Kind::Other;
        QByteArray raw; // as read (without its line end), written back unchanged unless the entry is set
        QString name;   // section name, or key name of an entry
        QString value;  // entries only
    };

    [[nodiscard]] static Line parseLine(const QByteArray& raw);
    // Index of the entry line for the key in the section, or -1.
    [[nodiscard]] qsizetype findEntry(const QString& section, const QString& key) const;

    std::vector<Line> m_lines;
};
