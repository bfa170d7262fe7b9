#include "platform/gui/ElidedText.h"

namespace gui {

QString elideMiddle(const QString& text, int maxChars) {
    static const QString ellipsis = QStringLiteral("\u2026");
    if (maxChars < 1)
        maxChars = 1;
    if (text.size() <= maxChars)
        return text;
    const qsizetype keep = maxChars - ellipsis.size();
    qsizetype head = (keep + 1) / 2;
    qsizetype tail = keep - head;
    // A surrogate pair is never cut in half.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + ellipsis + text.right(tail);
}

} // namespace gui
