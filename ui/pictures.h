// The program's own pictures, compiled in (drawn by tools/draw_pictures.py).
// They are made without an image reader: its first use looks through every
// image format plugin installed, which the window's start need not wait for.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vexlor {

// The program's icon, at 32 and at 128 pixels.
QIcon ProgramIcon();

// The pictures of the "Add new Action" and "Remove Action" buttons, 25 x 18
// pixels on a transparent background.
QPixmap TalkAddPicture();
QPixmap TalkDeletePicture();

}  // namespace vexlor
