// The one check every command and panel makes before it writes a file the user named (the tool's export and
// reserve copy folder, the picture save panel, the listing's PDF, the statistics export's chooser): the file must
// not be one of the installation's own, whatever way the user spelled it.
//
//     if (const Status allowed = checkUserOutputPath(context.installation(), path); !allowed) {
//         ShowOkPanel(kColourRed, allowed.error());
//         return;
//     }
#pragma once

#include "base/Result.h"
#include "core/Installation.h"

#include <QString>

// The path as the file system reaches it when a file is written there: absolute, every symbolic link followed
// (also a last one that leads nowhere yet, since writing would make its target), "." and ".." applied where they
// stand. The parts that do not exist are kept as written.
[[nodiscard]] QString resolvedOutputPath(const QString& path);

// Refuses, naming the path, an output that would land (after resolvedOutputPath) in or on:
//   - the installation's system folder SYSTEM, or the system folder of the network volume the run's settings name
//     (the registry, the staff database, the configuration and its templates and kept copies, logs, lock files,
//     reserve copies and their companions, pre-restore copies, chart files...), the folder itself included;
//   - the interrupted-run marker spia.sys of the program folder;
//   - a reserve copy's files wherever they lie (qobak.cvd, its companion qobak.key, its completion file
//     qobak.esito, its lock qobak.cvd.lock; a server registry's dump qobak.dump with qobak.dump.esito and
//     qobak.dump.lock): a copy kept on a stick is the installation's too.
// Names are compared without regard to case, as the system finds its files. An existing folder (where a reserve
// copy is to be made) is checked itself, and so are the reserve copy's files in it: one of them that is a link into
// the system folder is refused.
[[nodiscard]] Status checkUserOutputPath(const Installation& installation, const QString& path);
