#pragma once
// The program's icon: a quill over a stack of level tiles, drawn at each size the window
// manager asks for, so it stays sharp in title bars and task lists alike.

#include <QIcon>

namespace gui {

QIcon programIcon();

} // namespace gui
