// The pictures attached to tracings live only as files, in the folder "immagini" beside the registry (the system
// folder); the registry's rows name them. So that a reserve copy brings back the pictures its rows name, the copy
// carries that folder beside it ("qobak.cvd.immagini"), and a restore puts it back in place, keeping the pictures
// it replaces beside the registry it keeps.
//
// A folder is replaced in two moves: its new content is first copied whole into a staging folder beside it
// (stageFolderCopy), then put in place by renames (putFolderInPlace), so that a failure while copying leaves the
// folder as it was.
#pragma once

#include "base/Result.h"

#include <QString>
#include <optional>

// The folder of attached pictures a reserve copy carries beside the copy file.
[[nodiscard]] QString carriedImageFolder(const QString& copyFile);

// Copies the files of from into a new staging folder beside to, readable by the owner only; its path.
[[nodiscard]] Result<QString> stageFolderCopy(const QString& from, const QString& to);
// Puts the staged folder in place of to; what to held is kept as keepPreviousAs, or dropped when that is empty. On
// failure to is as it was and the staging folder is gone.
[[nodiscard]] Status putFolderInPlace(const QString& staging, const QString& to, const QString& keepPreviousAs = {});
// Removes a staging folder that will not be put in place.
void dropStagedFolder(const QString& staging);

// The pictures a reserve copy carries, in the two moves of a copy: staged from the folder of attached pictures before
// the copy replaces the previous one, put in place right after it. Pictures staged and never put in place are dropped
// when this goes, so that a copy that fails leaves the previous copy's pictures as they were.
class CarriedPictures {
public:
    CarriedPictures() = default;
    ~CarriedPictures();
    CarriedPictures(const CarriedPictures&) = delete;
    CarriedPictures& operator=(const CarriedPictures&) = delete;

    // Stages the pictures of `from` for the copy `copyFile`; a folder that does not exist stages nothing, and the copy
    // then carries none.
    [[nodiscard]] Status stage(const QString& from, const QString& copyFile);
    // Once the copy is in place: the staged pictures become the ones it carries (or, none staged, it carries none).
    // Nothing to do when stage was never called.
    [[nodiscard]] Status putInPlace();

private:
    QString m_carried;
    std::optional<QString> m_staged;
};
