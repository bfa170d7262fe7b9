#pragma once
// Text shown in a window is cut to a readable length: a path or value of any length (a megabyte
// read from the registry) shows its beginning and its end with an ellipsis between.

#include <QString>

namespace gui {

// `text` itself when it has at most `maxChars` characters, else its beginning, "…" and its end,
// `maxChars` characters in all; a character made of two UTF-16 units is never cut in half.
QString elideMiddle(const QString& text, int maxChars = 260);

// A value as a message shows it: cut as elideMiddle cuts it, and every control character shown
// as its visible symbol (a NUL as U+2400), so a name that holds one reads as it is.
QString shownValue(const QString& text, int maxChars = 260);

} // namespace gui
