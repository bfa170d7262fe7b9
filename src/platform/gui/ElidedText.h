#pragma once
// Text cut to a readable length for a message: a path or value longer than `maxChars` keeps its
// beginning and its end with an ellipsis between them, so the name of the file at the end of a
// long path stays visible and no message takes more than a moment to lay out.

#include <QString>

namespace gui {

QString elideMiddle(const QString& text, int maxChars = 260);

} // namespace gui
