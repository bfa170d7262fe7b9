#pragma once
// The program's icon: a quill over a stack of level tiles, drawn once per run at a large size
// (when a window system first asks for it) and scaled smoothly to each size it asks for.

#include <QIcon>

namespace gui {

QIcon programIcon();

} // namespace gui
