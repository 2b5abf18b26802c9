// The check of a registry file: it opens with its password, passes the engine's integrity check, and holds its
// four tables, whose rows are counted.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct TableRowCount {
    QString table;
    // Nullopt when the table is missing or cannot be read.
    std::optional<qint64> rows;
};

struct RegistryCheckReport {
    // False when the file could not be opened; error then says why (naming the file, never the password).
    bool opened = false;
    QString error;
    // The problems the integrity check found; empty for a sound file.
    QStringList integrityProblems;
    std::vector<TableRowCount> rowCounts;

    [[nodiscard]] bool sound() const;
};

[[nodiscard]] RegistryCheckReport checkRegistry(const QString& connectionString);
