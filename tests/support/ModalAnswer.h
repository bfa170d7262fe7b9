#pragma once
// Answers modal windows as a user would. Each answer waits for the next modal window to appear
// (QApplication::activeModalWidget), records what it showed, then acts on it: clicks the button
// with the given caption (access-key ampersands ignored), presses a key, or runs a callback that
// types into it. Answers are used in the order queued.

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
// Drops unused answers and the record of seen windows.
void clearModalAnswers();

// Finds a button by caption (ampersands ignored) below a widget.
class QAbstractButtonFinder;
QWidget* findButton(QWidget* root, const QString& caption);

} // namespace testsupport
