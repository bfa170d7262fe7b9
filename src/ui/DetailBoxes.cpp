#include "ui/DetailBoxes.h"

#include "platform/gui/ElidedText.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

void showDetailText(QPlainTextEdit* box, const QString& text) {
    QTextDocument* document = box->document();
    // The box is read-only: an undo history would only grow with every entry shown.
    if (document->isUndoRedoEnabled())
        document->setUndoRedoEnabled(false);
    // The new text goes in after the old one, and the old one is then taken out, in one edit: the
    // box's own cursor, before the old text's end, stays at the start, and a cursor moved inside
    // an edit is not placed on a laid-out line.
    const int old = document->characterCount() - 1;
    QTextCursor edit(document);
    edit.beginEditBlock();
    edit.setPosition(old);
    edit.insertText(text);
    edit.setPosition(0);
    edit.setPosition(old, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.endEditBlock();
    // A box that was empty, or whose cursor the user had moved, gets its cursor back at the start.
    const QTextCursor cursor = box->textCursor();
    if (cursor.position() != 0 || cursor.hasSelection())
        box->moveCursor(QTextCursor::Start);
    if (QScrollBar* bar = box->verticalScrollBar(); bar->value() != bar->minimum())
        bar->setValue(bar->minimum());
}

void DetailLine::show(const QString& value) {
    // The same value again (an entry's category or rating is often its neighbour's) is not set
    // again: setText would lay it out anew for the same result.
    if (mBox->text() != value)
        mBox->setText(value);
    // A long value shows its beginning, not its end.
    mBox->setCursorPosition(0);
    const QString text = mBox->text();
    const QMargins margins = mBox->textMargins();
    const int frame = mBox->hasFrame()
                          ? mBox->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, mBox)
                          : 0;
    // The line edit keeps two pixels beside its text on either side.
    const int room = mBox->width() - 2 * frame - margins.left() - margins.right() - 4;
    const QFont font = mBox->font();
    if (room == mRoom && text == mMeasured && font == mFont && mBox->toolTip() == mToolTip)
        return;
    const bool cut = QFontMetrics(font).horizontalAdvance(text) > room;
    // Rich text, so that the tooltip wraps a long value; the value itself is escaped, its control
    // characters shown, a very long one cut in the middle.
    mToolTip = cut ? QStringLiteral("<p style='white-space:pre-wrap'>") +
                         gui::shownValue(text, mWholeChars).toHtmlEscaped() + QStringLiteral("</p>")
                   : QString();
    mBox->setToolTip(mToolTip);
    mMeasured = text;
    mRoom = room;
    mFont = font;
}

} // namespace ui
