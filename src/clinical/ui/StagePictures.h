// The pictures of the rASRM stages (the staging panel's image list ListaStage), drawn in code: a pelvis with more
// implants and adhesions at each stage, its key written under it.
#pragma once

#include <QPixmap>

// The picture at a position of the list (1 to 6, keys "stage 1" ... "stage 5"), of the given size in pixels.
[[nodiscard]] QPixmap stagePicture(int position, const QSize& size);
