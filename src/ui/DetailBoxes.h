#pragma once
// The main window's detail boxes, given the selected entry's values. A click over the whole list
// selects every entry in turn, so showing a value costs no layout of its own: the boxes lay out
// what they hold when they are next painted, which Qt does at the next turn of the event loop.

#include <QFont>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace ui {

// A multi-line box shows `text` as setPlainText would leave it (the cursor at the start, nothing
// selected, scrolled to the top), without laying the text out. setPlainText lays it out two or
// three times (to select the old text, to put the cursor back, to scroll to it).
void showDetailText(QPlainTextEdit* box, const QString& text);

// A single-line box that shows the beginning of its value, and the whole value in its tooltip when
// the value is wider than the box (at most `wholeChars` characters of it, its control characters
// shown, a very long one cut in the middle).
class DetailLine {
public:
    DetailLine(QLineEdit* box, int wholeChars) : mBox(box), mWholeChars(wholeChars) {}
    void show(const QString& value);

private:
    QLineEdit* mBox;
    int mWholeChars;
    // What the tooltip was last worked out for: a value measured again in the same box, font and
    // width has the same width, so it is not shaped again.
    QString mMeasured;
    int mRoom = -1;
    QFont mFont;
    QString mToolTip;
};

} // namespace ui
