// The modal-answer helper itself: a click on a button the window does not have fails the test at
// once, by the window's title, text and buttons, and closes even a window that ignores Esc, the
// close command and reject(); an answer never used fails the function that queued it. The
// failing tests run in a child, whose Qt Test report is read back.
#include "support/ModalAnswer.h"
#include "support/TestRegistry.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <cstdio>

using namespace testsupport;

namespace {

// Only hiding ends this box: Esc, the close command and reject() do nothing.
class StubbornBox : public QMessageBox {
public:
    StubbornBox() {
        setWindowTitle(QStringLiteral("Stubborn Window"));
        setText(QStringLiteral("Nothing closes this box."));
        addButton(QMessageBox::Yes);
        addButton(QMessageBox::No);
    }
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Escape)
            QMessageBox::keyPressEvent(event);
    }
};

// The tests the child runs: the first two are meant to fail.
class HelperInUse : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { failOnUnusedAnswers(); }

    void missingButton() {
        StubbornBox box;
        answerClick(QStringLiteral("Maybe"));
        box.exec();
        qInfo("the box's exec() returned");
    }
    void unusedAnswer() { answerClick(QStringLiteral("OK")); }
    void usedAnswer() {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Used"), QStringLiteral("Fine"),
                        QMessageBox::Ok);
        answerClick(QStringLiteral("OK"));
        box.exec();
        QCOMPARE(pendingAnswers(), 0);
    }
};

// A class whose cleanup() does not check its answers: the answers a function left fail the next
// use of the helper, naming that function, and those of the last function fail the executable.
class HelperUnchecked : public QObject {
    Q_OBJECT
private slots:
    void leavesAnAnswer() { answerClick(QStringLiteral("OK")); }
    void usesTheHelperNext() { clearModalAnswers(); }
    void leavesAnotherAtTheEnd() { answerClick(QStringLiteral("Cancel")); }
};

int runHelperUnchecked() {
    HelperUnchecked test;
    const int failed = QTest::qExec(&test, QStringList{QStringLiteral("helperUnchecked")});
    const QString unused = takeUnusedAnswers();
    std::printf("after the run: %s\n", qPrintable(unused));
    std::fflush(stdout);
    return failed;
}

int runHelperInUse() {
    HelperInUse test;
    return QTest::qExec(&test, QStringList{QStringLiteral("helperInUse")});
}

// The child's report, run once for both checks.
const ChildResult& helperInUseReport() {
    static const ChildResult result = runChild(QStringLiteral("helperInUse"));
    return result;
}

QString lineStarting(const QString& output, const QString& start) {
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(start))
            return line;
    return {};
}

} // namespace
QUILL_CHILD(helperInUse, runHelperInUse)
QUILL_CHILD(helperUnchecked, runHelperUnchecked)

class ModalAnswerTest : public QObject {
    Q_OBJECT
private slots:
    void theChildRanToItsEnd() {
        const ChildResult& r = helperInUseReport();
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 2); // Qt Test's exit code: the number of failed functions
        QVERIFY2(r.output.contains(QStringLiteral("PASS   : HelperInUse::usedAnswer()")),
                 qPrintable(r.output));
    }

    void aMissingButtonFailsByNameAndClosesTheWindow() {
        const QString& out = helperInUseReport().output;
        const QString failure =
            lineStarting(out, QStringLiteral("FAIL!  : HelperInUse::missingButton()"));
        QVERIFY2(!failure.isEmpty(), qPrintable(out));
        for (const char* part : {"\"Maybe\"", "\"Stubborn Window\"", "\"Nothing closes this box.\"",
                                 "Yes", "No", "closed"})
            QVERIFY2(failure.contains(QLatin1String(part)), qPrintable(failure));
        QVERIFY2(out.contains(QStringLiteral(
                     "QINFO  : HelperInUse::missingButton() the box's exec() returned")),
                 qPrintable(out));
    }

    void anAnswerNeverUsedFailsItsFunction() {
        const QString& out = helperInUseReport().output;
        const QString failure =
            lineStarting(out, QStringLiteral("FAIL!  : HelperInUse::unusedAnswer()"));
        QVERIFY2(failure.contains(QStringLiteral("never used: click \"OK\"")), qPrintable(out));
    }

    void anAnswerLeftUncheckedFailsTheNextUseOrTheEnd() {
        const ChildResult r = runChild(QStringLiteral("helperUnchecked"));
        const QString failure =
            lineStarting(r.output, QStringLiteral("FAIL!  : HelperUnchecked::usesTheHelperNext()"));
        QVERIFY2(failure.contains(
                     QStringLiteral("never used: click \"OK\" (queued by leavesAnAnswer())")),
                 qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("after the run: 1 modal answer(s) queued but "
                                                  "never used: click \"Cancel\"")),
                 qPrintable(r.output));
    }
};
QUILL_TEST(ModalAnswerTest)

#include "ModalAnswerTest.moc"
