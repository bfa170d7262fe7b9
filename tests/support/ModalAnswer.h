#pragma once
// Answers modal windows as a user would. Each answer waits for the next modal window to appear
// (QApplication::activeModalWidget), records what it showed, then acts on it: clicks the button
// with the given caption (access-key ampersands ignored), presses a key, or runs a callback that
// types into it. Answers are used in the order queued.
//
// A click whose button the window does not have fails the running test at once, naming the
// window's title, text and buttons, and closes the window, so the test ends instead of waiting.
// Answers still queued when a test function returns fail that function, so a window that was
// expected and never came up is reported too: a test class that queues answers checks them in
// its cleanup() (failOnUnusedAnswers, or resetProgram, which checks before it clears). Answers a
// function left unchecked fail whatever touches the helper next, naming that function, and the
// test executable when nothing does.

#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <vector>

class QWidget;

namespace testsupport {

struct SeenModal {
    QString className;
    QString title;
    QString text; // a message box's text, or the dialog's text box
    QStringList buttons;
};

void answerClick(const QString& caption);
void answerKey(Qt::Key key);
void answerWith(std::function<void(QWidget*)> action);
// Several clicks in a row, one per modal window.
void answerClicks(const QStringList& captions);

// Modal windows answered so far (since the last clearModalAnswers()).
const std::vector<SeenModal>& seenModals();
// Answers queued but not used yet.
int pendingAnswers();
// Drops unused answers and the record of seen windows. Answers that an earlier test function
// queued and never used fail the running function first, naming the function that queued them.
void clearModalAnswers();
// Fails the running test function when answers are still queued, naming them (and the function
// that queued them, when it is another one), and drops them. Nothing is added when the running
// function has failed already.
void failOnUnusedAnswers();
// For the shared main once every test function has run: the answers still queued, described (and
// dropped); empty when there are none.
QString takeUnusedAnswers();

// Fails the running test at once, saying `what` was wrong with the modal window and naming its
// title, text and buttons, and closes the window, so that the test ends instead of waiting on it.
void failAndClose(QWidget* modal, const QString& what);

// Finds a button by caption (ampersands ignored) below a widget.
QWidget* findButton(QWidget* root, const QString& caption);

} // namespace testsupport
