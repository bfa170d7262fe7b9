/*
 * Shortens text for display by cutting out its middle, and swaps control characters for visible
 * symbols.
 */
#include "platform/gui/ElidedText.h"

namespace gui {

QString elideMiddle(const QString& text, int maxChars) {
    if (maxChars < 1)
        maxChars = 1;
    if (text.size() <= maxChars)
        return text;
    // One place is kept for the ellipsis: with maxChars 10, head is 4 and tail 5. Dropping half of
    // a surrogate pair can make the result shorter than maxChars.
    qsizetype head = (maxChars - 1) / 2;
    qsizetype tail = maxChars - 1 - head;
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

QString shownValue(const QString& text, int maxChars) {
    // Cutting first is enough, since each symbol replaces one character and the length stays the
    // same.
    QString visible = elideMiddle(text, maxChars);
    for (QChar& c : visible) {
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
        else if (c.unicode() == 0x7f)
            c = QChar(char16_t{0x2421});
    }
    return visible;
}

} // namespace gui
