// Making a new program folder from the factory tree, and restoring the files start-up takes from templates.
#pragma once

#include "core/Installation.h"

#include <QString>
#include <functional>

// The factory tree embedded in the executables (resource folder ":/factory", present when the program links the
// library qo_factory).
[[nodiscard]] QString factoryTreeRoot();

// A step that completes the assembled tree before its templates are restored (the staging installation is not
// yet the target's); false with error set stops the making.
using NewFolderStep = std::function<bool(const Installation& staging, QString& error)>;

// Fills folder (created when missing) from the factory tree: its folders, its files, the step when one is given,
// then the files restored from their templates. Refuses, changing nothing, when the folder already holds an
// installation. The tree is assembled beside the target first and the SYSTEM folder moved into place last, so a
// failure never leaves a half-made installation. Everything made is private to its owner (folders and files the
// owner alone can read); a program folder that existed already keeps its permissions. error receives a one-line
// reason on failure.
[[nodiscard]] bool MakeProgramFolder(const QString& folder, QString& error,
                                     const QString& factoryRoot = factoryTreeRoot(), const NewFolderStep& step = {});

// Start-up's restoring of missing files: \system\qo.cvd, \system\sys.key and \system\CartiglioInferioreCliente.rtf
// are copied from their ".stampo" templates in \system\templates when absent. A missing template is no error: the
// copy simply does not happen. Returns the number of files restored.
int RestoreFromTemplates(const Installation& target);

// The list of folders of the factory tree (one relative path per line), kept beside its files because a resource
// tree cannot hold empty folders.
inline constexpr char kFactoryFolderList[] = "folders.lst";
