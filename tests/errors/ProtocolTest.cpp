// The statement protocol: each answer of the central handler does what it says.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "errors/Protocol.h"
#include "platform/RuntimeError.h"

#include <QTest>

using namespace testsupport;

namespace {
// A small protocol procedure: three statements, the second fails the first `failures` times.
struct Procedure {
    // Number of leading attempts of the second statement that raise; 0 lets the procedure run
    // straight through.
    int failures = 0;
    int attempts = 0;
    // Names of the statements that got to their end, in order. A statement that raises adds
    // nothing, so a missing name shows that it was passed over.
    QStringList ran;
    bool completed = false;

    QString call() {
        errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"), QStringLiteral("Sample"));
        QString result;
        // run() reports whether the body got to its end. It is kept in a field because call()
        // already returns the procedure's own result.
        completed = p.run([&] {
            p.statement([&] { ran << QStringLiteral("first"); });
            p.statement([&] {
                // Counted before the check, so a failing attempt counts too. With failures = 1,
                // attempt 1 raises (1 <= 1) and attempt 2 passes (2 <= 1 is false).
                ++attempts;
                if (attempts <= failures)
                    platform::raise(platform::ERR_FILE_NOT_FOUND);
                ran << QStringLiteral("second");
            });
            // The result is set in a statement of its own, so ignoring the second one still yields
            // "done", while leaving the procedure there yields an empty string.
            p.statement([&] { result = QStringLiteral("done"); });
        });
        return result;
    }
};

int abortScenario() {
    // The child process does not go through the init() slot below, so the scenario resets the
    // program state itself before it queues its answer.
    resetProgram();
    answerClick(QStringLiteral("Abort"));
    Procedure proc;
    proc.failures = 1;
    proc.call();
    return 42; // not reached: Abort ends the process with exit code 0
}
} // namespace
QUILL_CHILD(abortScenario, abortScenario)

class ProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetProgram(); }
    void cleanup() { failOnUnusedAnswers(); }

    void retryRunsTheStatementAgain() {
        answerClick(QStringLiteral("Retry"));
        Procedure proc;
        proc.failures = 1;
        QCOMPARE(proc.call(), QStringLiteral("done"));
        QCOMPARE(proc.ran, (QStringList{"first", "second"}));
        QCOMPARE(giLastErrorAction, ACTION_RETRY);
        // A procedure that completes pops its own trace entry, so the depth is back to 0 even
        // though a statement failed on the way.
        QCOMPARE(glProcStackCount, 0);
    }

    void ignoreGoesOnWithTheNextStatement() {
        answerClick(QStringLiteral("Ignore"));
        Procedure proc;
        proc.failures = 1;
        QCOMPARE(proc.call(), QStringLiteral("done"));
        // "second" is missing because the raise left that statement before its append; the third
        // statement still ran and set the result.
        QCOMPARE(proc.ran, (QStringList{"first"}));
        QCOMPARE(giLastErrorAction, ACTION_IGNORE);
        QCOMPARE(glProcStackCount, 0);
    }

    void theMessageNamesTheProcedureAndTheError() {
        answerClick(QStringLiteral("Ignore"));
        Procedure proc;
        proc.failures = 1;
        proc.call();
        QCOMPARE(seenModals().size(), std::size_t{1});
        const SeenModal& seen = seenModals().front();
        QCOMPARE(seen.title, QStringLiteral("Program Runtime Error"));
        QVERIFY(seen.text.contains(QStringLiteral("Procedure   : Sample")));
        QVERIFY(seen.text.contains(QStringLiteral("Error Desc. : File not found")));
        // The bracketed form comes from the trace stack, so the entry must still be on it while
        // the message is built.
        QVERIFY(seen.text.contains(QStringLiteral("[GEN_GeneralRoutines]Sample")));
    }

    void retryAsOftenAsItFails() {
        answerClicks({QStringLiteral("Retry"), QStringLiteral("Retry")});
        Procedure proc;
        proc.failures = 2;
        QCOMPARE(proc.call(), QStringLiteral("done"));
        // With failures = 2, attempts 1 and 2 raise and attempt 3 passes: three attempts but two
        // dialogs, one for each failure.
        QCOMPARE(proc.attempts, 3);
        QCOMPARE(seenModals().size(), std::size_t{2});
    }

    void aFailingTestUnderIgnoreEntersTheBody() {
        answerClick(QStringLiteral("Ignore"));
        errors::Protocol p(QStringLiteral("frmSearchCriteria"), QStringLiteral("Form_Load"));
        bool bodyRan = false;
        bool afterRan = false;
        QVERIFY(p.run([&] {
            // The lambda raises and never returns a value, so its bool type has to be written out.
            // Ignoring the failure makes test() count as true, which is why the guarded statement
            // runs although the condition was never worked out.
            if (p.test([]() -> bool { platform::raise(platform::ERR_TYPE_MISMATCH); }))
                p.statement([&] { bodyRan = true; });
            p.statement([&] { afterRan = true; });
        }));
        QVERIFY(bodyRan);
        QVERIFY(afterRan);
        QCOMPARE(glProcStackCount, 0);
    }

    void anyOtherCodeLeavesWithTheCurrentResult() {
        // Button 0 answers Cancel here, as a query message's would.
        answerWith([](QWidget* modal) {
            // Changed while the dialog is up: the button still reads Abort, but the code reported
            // for slot 0 is now ACTION_CANCEL. It must be set before the click, which ends the
            // dialog.
            giDlgButton[0] = ACTION_CANCEL;
            QTest::mouseClick(findButton(modal, QStringLiteral("Abort")), Qt::LeftButton);
        });
        Procedure proc;
        proc.failures = 1;
        QCOMPARE(proc.call(), QString()); // nothing assigned yet: the default
        // Cancel is neither Retry nor Ignore, so run() gives up at the failing statement and
        // returns false; the third statement is never reached.
        QVERIFY(!proc.completed);
        QCOMPARE(proc.ran, (QStringList{"first"}));
        QCOMPARE(giLastErrorAction, ACTION_CANCEL);
        QCOMPARE(glProcStackCount, 1); // the trace entry stays
        QCOMPARE(gsProcStack[0][1], QStringLiteral("Sample"));
    }

    void abortEndsTheProgram() {
        // Abort ends the whole process, so it is played in a child; in this one it would take the
        // test runner down with it.
        const ChildResult r = runChild(QStringLiteral("abortScenario"));
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, LIBERR_EXIT_AFTER_ERROR); // a failed run, for whoever started it
    }
};
QUILL_TEST(ProtocolTest)

#include "ProtocolTest.moc"
