// The pictures attached to tracings live as files in the folder "immagini" of the system folder; the rows of
// ImmaginiAllegate name them.
#pragma once

#include <QString>

// The folder of the attached pictures in a system folder.
[[nodiscard]] QString attachedImageFolder(const QString& systemFolder);
