// The pictures attached to tracings live only as files, in the folder "immagini" beside the registry (the system
// folder); the registry's rows name them. So that a reserve copy brings back the pictures its rows name, the copy
// carries that folder beside it ("qobak.cvd.immagini"), and a restore puts it back in place, keeping the pictures
// it replaces beside the registry it keeps.
//
// A folder is replaced in two moves: its new content is first copied whole into a staging folder beside it
// (stageFolderCopy), then put in place by renames (putFolderInPlace), so that a failure while copying leaves the
// folder as it was.
#pragma once

#include "core/Result.h"

#include <QString>

// The folder of the attached pictures in a system folder.
[[nodiscard]] QString attachedImageFolder(const QString& systemFolder);
// The folder of attached pictures a reserve copy carries beside the copy file.
[[nodiscard]] QString carriedImageFolder(const QString& copyFile);

// Copies the files of from into a new staging folder beside to, readable by the owner only; its path.
[[nodiscard]] Result<QString> stageFolderCopy(const QString& from, const QString& to);
// Puts the staged folder in place of to; what to held is kept as keepPreviousAs, or dropped when that is empty. On
// failure to is as it was and the staging folder is gone.
[[nodiscard]] Status putFolderInPlace(const QString& staging, const QString& to, const QString& keepPreviousAs = {});
// Removes a staging folder that will not be put in place.
void dropStagedFolder(const QString& staging);
