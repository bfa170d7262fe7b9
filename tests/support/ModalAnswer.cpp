#include "support/ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>

namespace testsupport {

namespace {

const char* kShowSerial = "_quillmereShowSerial";

// Numbers every showing of a window, so that a window shown again (the search window) is told
// apart from one still closing after its answer.
class ShowWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            watched->setProperty(kShowSerial, ++mSerial);
        return false;
    }

private:
    qulonglong mSerial = 0;
};

// The test function (and data row) running now; empty outside one.
QString runningFunction() {
    const char* function = QTest::currentTestFunction();
    if (!function)
        return {};
    QString name = QString::fromLatin1(function) + QStringLiteral("()");
    if (const char* tag = QTest::currentDataTag(); tag && *tag)
        name += QStringLiteral(" [") + QString::fromLatin1(tag) + QLatin1Char(']');
    return name;
}

struct Answer {
    QString description; // for the failure that names an answer never used
    std::function<void(QWidget*)> action;
    QString queuedIn; // the test function that queued it
};

struct State {
    std::deque<Answer> answers;
    std::vector<SeenModal> seen;
    QPointer<QWidget> lastAnswered;
    qulonglong lastSerial = 0;
    QTimer* timer = nullptr;
    ShowWatcher* watcher = nullptr;
};

State& state() {
    static State s;
    return s;
}

QString plainCaption(QString caption) {
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

SeenModal describe(QWidget* w) {
    SeenModal seen;
    seen.className = QString::fromLatin1(w->metaObject()->className());
    seen.title = w->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        seen.text = box->text();
    } else if (auto* text = w->findChild<QPlainTextEdit*>()) {
        seen.text = text->toPlainText();
    }
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible())
            seen.buttons << b->text();
    return seen;
}

void poll();

// Answers left by a test function that did not check them fail the running one.
void failOnStaleAnswers() {
    const State& s = state();
    if (!s.answers.empty() && s.answers.front().queuedIn != runningFunction())
        failOnUnusedAnswers();
}

void ensureRunning() {
    State& s = state();
    if (!s.watcher) {
        s.watcher = new ShowWatcher;
        qApp->installEventFilter(s.watcher);
    }
    if (!s.timer) {
        s.timer = new QTimer;
        s.timer->setInterval(5);
        QObject::connect(s.timer, &QTimer::timeout, [] { poll(); });
    }
    if (!s.timer->isActive())
        s.timer->start();
}

void poll() {
    State& s = state();
    if (s.answers.empty()) {
        s.timer->stop();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    const qulonglong serial = modal->property(kShowSerial).toULongLong();
    if (modal == s.lastAnswered && serial == s.lastSerial)
        return; // still closing after its answer
    s.lastAnswered = modal;
    s.lastSerial = serial;
    s.seen.push_back(describe(modal));
    auto action = std::move(s.answers.front().action);
    s.answers.pop_front();
    // The answer runs after this timer slot has returned, so that a modal window which the answer
    // itself opens is answered too (a timer does not fire again while its own slot runs).
    QPointer<QWidget> target = modal;
    QTimer::singleShot(0, modal, [target, action = std::move(action)] {
        if (target)
            action(target);
    });
}

} // namespace

QWidget* findButton(QWidget* root, const QString& caption) {
    const QString wanted = plainCaption(caption);
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && plainCaption(b->text()).compare(wanted, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

namespace {

QString quoted(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts)
        out << QLatin1Char('"') + t + QLatin1Char('"');
    return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
}

// What a user reads in the window: a message box's text or the dialog's text box, else its labels.
QString shownText(QWidget* modal) {
    const SeenModal seen = describe(modal);
    if (!seen.text.isEmpty())
        return seen.text;
    QStringList labels;
    for (QLabel* l : modal->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            labels << l->text();
    return labels.join(QLatin1Char('\n'));
}

// Closes a window that was not answered as the test expected, so that the test goes on and ends
// instead of waiting on it: rejected (a dialog) or closed; a window that refuses is hidden, which
// ends a dialog's exec(). Only a window still shown after that is deleted, since a hidden dialog
// belongs to its caller again (often on the caller's stack).
void closeUnanswered(QWidget* modal) {
    QPointer<QWidget> window = modal;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    if (window && window->isVisible())
        window->hide();
    if (window && window->isVisible())
        window->deleteLater();
}

// Clicks the button, or fails the running test at once, naming the window, and closes it.
void clickOrFail(QWidget* modal, const QString& caption) {
    if (QWidget* button = findButton(modal, caption)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    failAndClose(modal, QStringLiteral("No button \"%1\"").arg(caption));
}

} // namespace

void failAndClose(QWidget* modal, const QString& what) {
    const QString why =
        QStringLiteral("%1 in the modal window titled \"%2\" (text \"%3\"; "
                       "buttons %4); the window is closed")
            .arg(what, modal->windowTitle(), shownText(modal), quoted(describe(modal).buttons));
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    closeUnanswered(modal);
}

namespace {
void queue(const QString& description, std::function<void(QWidget*)> action) {
    failOnStaleAnswers();
    state().answers.push_back({description, std::move(action), runningFunction()});
    ensureRunning();
}

QString describeUnused(std::deque<Answer>& answers) {
    QStringList unused;
    for (const Answer& a : answers)
        unused << a.description;
    QString why = QStringLiteral("%1 modal answer(s) queued but never used: %2")
                      .arg(unused.size())
                      .arg(unused.join(QStringLiteral(", ")));
    const QString queuedIn = answers.front().queuedIn;
    if (queuedIn != runningFunction() && !queuedIn.isEmpty())
        why += QStringLiteral(" (queued by %1)").arg(queuedIn);
    answers.clear();
    return why;
}
} // namespace

void answerWith(std::function<void(QWidget*)> action) {
    queue(QStringLiteral("a callback"), std::move(action));
}

void answerClick(const QString& caption) {
    queue(QStringLiteral("click \"%1\"").arg(caption),
          [caption](QWidget* modal) { clickOrFail(modal, caption); });
}

void answerClicks(const QStringList& captions) {
    for (const QString& c : captions)
        answerClick(c);
}

void answerKey(Qt::Key key) {
    queue(QStringLiteral("key %1").arg(QKeySequence(key).toString()), [key](QWidget* modal) {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != modal)
            target = modal;
        QTest::keyClick(target, key);
    });
}

void failOnUnusedAnswers() {
    State& s = state();
    if (s.answers.empty())
        return;
    const QString why = describeUnused(s.answers);
    // Outside a test function (a child scenario) there is nothing to fail; a function that failed
    // already stopped before its windows came up: that failure says it.
    if (!QTest::currentTestFunction() || QTest::currentTestFailed())
        return;
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

QString takeUnusedAnswers() {
    State& s = state();
    return s.answers.empty() ? QString() : describeUnused(s.answers);
}

const std::vector<SeenModal>& seenModals() {
    return state().seen;
}

int pendingAnswers() {
    return static_cast<int>(state().answers.size());
}

void clearModalAnswers() {
    failOnStaleAnswers();
    State& s = state();
    s.answers.clear();
    s.seen.clear();
}

} // namespace testsupport
