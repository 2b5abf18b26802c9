// Making a new program folder from the factory tree, and restoring the files start-up takes from templates.
#pragma once

#include "base/Result.h"
#include "core/Installation.h"

#include <QString>
#include <functional>
#include <memory>

class QLockFile;

// The factory tree embedded in the executables (resource folder ":/factory", present when the program links the
// library qo_factory).
[[nodiscard]] QString factoryTreeRoot();

// A step that completes the assembled tree before its templates are restored (the staging installation is not
// yet the target's); false with error set stops the making.
using NewFolderStep = std::function<bool(const Installation& staging, QString& error)>;

// Fills folder (created when missing) from the factory tree: its folders, its files, the step when one is given,
// then the files restored from their templates. Refuses, changing nothing, when the folder already holds an
// installation. The tree is assembled in a staging folder inside the target first (".qotarn-new-XXXXXX", under its
// lock) and the SYSTEM folder moved into place last, so a failure never leaves a half-made installation; the
// staging folders that killed makings left there are removed first. Everything made is private to its owner (folders
// and files the owner alone can read); a program folder that existed already keeps its permissions. error receives a
// one-line reason on failure.
[[nodiscard]] bool MakeProgramFolder(const QString& folder, QString& error,
                                     const QString& factoryRoot = factoryTreeRoot(), const NewFolderStep& step = {});

// Makes a new program folder at folder the other way round: make fills a staging folder beside it (an empty private
// folder ".<name>.qotarn-new-XXXXXX" in the same parent, held under its lock) as a whole program folder, and only
// when make succeeded is it put in folder's place: renamed there in one step when folder is missing or empty; moved
// into an existing folder (that holds no installation) entry by entry with SYSTEM last. Refuses, changing nothing,
// a folder that already holds an installation, before and after make. A failure of make, or a kill at any moment,
// never leaves an installation at folder, only a staging folder whose builder is gone, which the next making
// beside the same folder removes (as it removes the staging folders left inside folder by MakeProgramFolder).
using StagedFolderMaker = std::function<Status(const QString& staging)>;
[[nodiscard]] Status makeProgramFolderBeside(const QString& folder, const StagedFolderMaker& make);

// The name prefix of the staging folders MakeProgramFolder makes inside the program folder.
inline constexpr char kStagingFolderPrefix[] = ".qotarn-new-";

// A folder being made by this process in parent, named prefix + six random letters, held under its lock, a
// QLockFile beside it named "<folder>.lock", for the life of the object. Making one first removes the staging
// folders with the same prefix whose builder is gone. The object removes the folder and its lock when it ends,
// unless release() says the folder was moved to its place.
class StagingFolder {
public:
    StagingFolder(const QString& parent, const QString& prefix);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // False when no folder could be made (the parent cannot be written).
    [[nodiscard]] bool isValid() const { return !m_path.isEmpty(); }
    [[nodiscard]] const QString& path() const { return m_path; }
    // The folder is no longer here to remove; its lock is released.
    void release();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

// Removes from parent the folders named prefix + anything whose builder is gone (its lock is free: missing, or
// held by a process that no longer runs), with their locks; a builder still alive keeps its folder. Returns the
// number removed.
int removeStaleStagingFolders(const QString& parent, const QString& prefix);

// Start-up's restoring of missing files: \system\qo.cvd, \system\sys.key and \system\CartiglioInferioreCliente.rtf
// are copied from their ".stampo" templates in \system\templates when absent. A missing template is no error: the
// copy simply does not happen. Returns the number of files restored.
int RestoreFromTemplates(const Installation& target);

// The list of folders of the factory tree (one relative path per line), kept beside its files because a resource
// tree cannot hold empty folders.
inline constexpr char kFactoryFolderList[] = "folders.lst";
