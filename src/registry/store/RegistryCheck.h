// The check of a registry as a whole: it opens, passes the engine's integrity check, holds every table of the schema
// (each counted) and its pictures match its rows (rows without files, files without rows).
#pragma once

#include "registry/tables/PictureTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class RegistryLocation;

struct TableRowCount {
    QString table;
    // Nullopt when the table is missing or cannot be read.
    std::optional<qint64> rows;
    // A table the start-up upgrades add: a registry not started since this version may lack it.
    bool addedByUpgrade = false;
};

struct RegistryCheckReport {
    // False when the registry could not be opened; error then says why (naming the file, never the password).
    bool opened = false;
    QString error;
    // The problems the integrity check found; empty for a sound file.
    QStringList integrityProblems;
    // Every table of the schema, in the schema's order.
    std::vector<TableRowCount> rowCounts;
    // The pictures against the rows; nullopt when they could not be checked (pictureError says why).
    std::optional<PictureCheck> pictures;
    QString pictureError;
    // On a server the rows of pictures attached on other workstations name files this one does not hold.
    bool rowsMayNameOtherWorkstations = false;

    // Opens, no integrity problem, every table every registry holds is there, and the pictures match the rows (no
    // row without its file where every file should be here, no file without its row left in the folder).
    [[nodiscard]] bool sound() const;
    // The tables every registry holds that are missing.
    [[nodiscard]] QStringList missingTables() const;
};

// Checks the registry at `connection` (a file's connection string or a server's URL) whose pictures are in
// `pictureFolder`; with `repair`, files without rows are moved into a dated folder beside the picture folder
// (PictureTable.h), never deleted.
[[nodiscard]] RegistryCheckReport checkRegistry(const QString& connection, const QString& pictureFolder,
                                                bool repair = false, const QDateTime& moment = {});
// The same for a location.
[[nodiscard]] RegistryCheckReport checkRegistry(const RegistryLocation& location, bool repair = false,
                                                const QDateTime& moment = {});
