// The probe's scripted user for the real quillmere executable, started by the probe plugin when
// QUILLMERE_WALK_LOG is set. The user knows the program only by what it shows: once the main window
// is up it selects the first line, clicks Install, then Uninstall, then Exit, and answers every
// modal window (OK, or Ignore in a run-time error message), writing each window's title, text and
// buttons and each step as JSON lines to $QUILLMERE_WALK_LOG.
#include "ProbeParts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

void logLine(const QJsonObject& line) {
    QFile f(qEnvironmentVariable("QUILLMERE_WALK_LOG"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

QString plain(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

QAbstractButton* button(QWidget* window, const QString& caption) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && plain(b->text()) == caption)
            return b;
    return nullptr;
}

void answer(QWidget* modal) {
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        text = box->text();
    } else {
        for (const QLabel* label : modal->findChildren<QLabel*>())
            text += label->text() + QLatin1Char('\n');
    }
    QStringList captions;
    for (const QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->isVisible())
            captions << plain(b->text());
    logLine({{QStringLiteral("title"), modal->windowTitle()},
             {QStringLiteral("text"), text},
             {QStringLiteral("buttons"), QJsonArray::fromStringList(captions)}});
    for (const QString& caption : {QStringLiteral("Ignore"), QStringLiteral("OK")}) {
        if (QAbstractButton* b = button(modal, caption)) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    QTest::keyClick(modal, Qt::Key_Escape);
}

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QAbstractItemView*>() &&
            button(w, QStringLiteral("Uninstall")))
            return w;
    return nullptr;
}

void walk(QWidget* form) {
    auto* list = form->findChild<QAbstractItemView*>();
    const int lines = list->model() ? list->model()->rowCount() : 0;
    logLine({{QStringLiteral("step"), QStringLiteral("loaded")}, {QStringLiteral("value"), lines}});
    if (lines > 0)
        list->setCurrentIndex(list->model()->index(0, 0));
    for (const QString& caption : {QStringLiteral("Install"), QStringLiteral("Uninstall")}) {
        QTest::mouseClick(button(form, caption), Qt::LeftButton);
        logLine({{QStringLiteral("step"), caption.toLower() + QStringLiteral("ed")},
                 {QStringLiteral("value"), 0}});
    }
    logLine({{QStringLiteral("step"), QStringLiteral("exit")}, {QStringLiteral("value"), 0}});
    QTest::mouseClick(button(form, QStringLiteral("Exit")), Qt::LeftButton);
}

} // namespace

namespace probe {

void startScriptedUser() {
    // Two timers: the walk's clicks run nested event loops (each modal window), in which only the
    // other timer can answer.
    auto* answering = new QTimer(qApp);
    QObject::connect(answering, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            answer(modal);
    });
    answering->start(20);
    auto* walking = new QTimer(qApp);
    QObject::connect(walking, &QTimer::timeout, [walking] {
        // Only from the program's own event loop, never from inside a modal window's.
        if (QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget())
            return;
        if (QWidget* form = mainWindow()) {
            walking->stop();
            walk(form);
        }
    });
    walking->start(50);
}

} // namespace probe
