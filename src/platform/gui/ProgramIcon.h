#pragma once
// The program's icon: a quill over a stack of level tiles, drawn once per run at a large size
// and scaled smoothly to each size the window manager asks for.

#include <QIcon>

namespace gui {

QIcon programIcon();

} // namespace gui
