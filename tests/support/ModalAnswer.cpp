#include "support/ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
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

struct State {
    std::deque<std::function<void(QWidget*)>> answers;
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
    auto action = std::move(s.answers.front());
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

void answerWith(std::function<void(QWidget*)> action) {
    state().answers.push_back(std::move(action));
    ensureRunning();
}

void answerClick(const QString& caption) {
    answerWith([caption](QWidget* modal) {
        QWidget* button = findButton(modal, caption);
        if (!button) {
            qWarning("No button '%s' in the modal window '%s'; pressing Esc", qPrintable(caption),
                     qPrintable(modal->windowTitle()));
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

void answerClicks(const QStringList& captions) {
    for (const QString& c : captions)
        answerClick(c);
}

void answerKey(Qt::Key key) {
    answerWith([key](QWidget* modal) {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != modal)
            target = modal;
        QTest::keyClick(target, key);
    });
}

const std::vector<SeenModal>& seenModals() {
    return state().seen;
}

int pendingAnswers() {
    return static_cast<int>(state().answers.size());
}

void clearModalAnswers() {
    State& s = state();
    s.answers.clear();
    s.seen.clear();
}

} // namespace testsupport
