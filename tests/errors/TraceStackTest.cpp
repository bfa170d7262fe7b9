// The trace stack: growth, trimming, the mismatch check of a pop, rendering, and the
// internal-error message that reports the library's own failures.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "errors/LibErr_Guarded.h"
#include "errors/Protocol.h"
#include "platform/RuntimeError.h"

#include <QTest>

using namespace testsupport;

namespace {
// Numbering starts at 0 on each call, so the names show a row's place within its own batch, not
// its depth when something was pushed before.
void pushMany(int n) {
    for (int i = 0; i < n; ++i)
        LibErr_ProcStackPush(QStringLiteral("Mod%1").arg(i), QStringLiteral("Proc%1").arg(i));
}

// Runs in a child process, because OK in this message ends the program.
int okInInternalMessage() {
    resetProgram();
    answerClick(QStringLiteral("OK"));
    LibErr_DispInternalErrorMsg(5, QStringLiteral("x"), QStringLiteral("P"));
    return 42; // not reached
}
} // namespace
QUILL_CHILD(okInInternalMessage, okInInternalMessage)

class TraceStackTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetProgram(); }
    void cleanup() { failOnUnusedAnswers(); }

    void initialisationSetsTheLibrarysState() {
        // The table has its 17 rows before anything is pushed; the depth is kept apart from it in
        // glProcStackCount.
        QCOMPARE(gsProcStack.size(), std::size_t{17});
        QCOMPARE(glProcStackCount, 0);
        QCOMPARE(gsButtonCaption[0], QString());
        QCOMPARE(gsButtonCaption[5], QStringLiteral("&Ignore"));
        QCOMPARE(gsButtonCaption[16], QStringLiteral("&Don't Save"));
        QCOMPARE(gsButtonCaption[20], QStringLiteral("C&lear RLimit"));
        QCOMPARE(glDlgBackColor, 0x8000000FU);
        QCOMPARE(glDlgForeColor, 0x80000008U);
        QCOMPARE(glDlgButtonColor, 0x8000000FU);
        // A ratio of 0.5 leaves half of the spare room on each side, the figure
        // theDialogIsCentredOnTheScreen reckons with.
        QCOMPARE(gsngDlgTopRatio, 0.5F);
        QCOMPARE(gsngDlgLeftRatio, 0.5F);
    }

    void theTableGrowsByEightKeepingItsRows() {
        // 17 entries fill the table exactly. It grows on the push that finds it full, not on the
        // one that fills it, so the size is still 17.
        pushMany(17);
        QCOMPARE(gsProcStack.size(), std::size_t{17});
        pushMany(1); // the 18th
        QCOMPARE(gsProcStack.size(), std::size_t{25});
        for (int i = 0; i < 17; ++i)
            QCOMPARE(gsProcStack[i][1], QStringLiteral("Proc%1").arg(i));
        // The 18th push came from a new call of pushMany, so its name starts again at 0; the row
        // also shows that the new space is in use.
        QCOMPARE(gsProcStack[17][0], QStringLiteral("[Mod0]"));
        // 18 + 7 = 25 fills the grown table to its last row; the next push takes it to 25 + 8 =
        // 33.
        pushMany(7);
        QCOMPARE(gsProcStack.size(), std::size_t{25});
        pushMany(1); // the 26th
        QCOMPARE(gsProcStack.size(), std::size_t{33});
        QCOMPARE(glProcStackCount, 26);
        // Popping never shrinks it.
        for (int i = 0; i < 26; ++i)
            LibErr_ProcStackPop(gsProcStack[glProcStackCount - 1][1]);
        // Each pop was given the name held in the top row, so none of the 26 counted as a
        // mismatch.
        QCOMPARE(glProcStackCount, 0);
        QCOMPARE(gsProcStack.size(), std::size_t{33});
        QVERIFY(seenModals().empty());
    }

    void namesAreTrimmedOfSpacesOnly() {
        // The module name is trimmed before the brackets go on, so no space ends up inside them;
        // the procedure name is stored bare, since a pop compares against it.
        LibErr_ProcStackPush(QStringLiteral("  frmMainForm "),
                             QStringLiteral(" cmdInstallClick  "));
        QCOMPARE(gsProcStack[0][0], QStringLiteral("[frmMainForm]"));
        QCOMPARE(gsProcStack[0][1], QStringLiteral("cmdInstallClick"));
        LibErr_ProcStackPush(QStringLiteral("M"), QStringLiteral("\tTabbed"));
        QCOMPARE(gsProcStack[1][1], QStringLiteral("\tTabbed"));
        // The name passed to a pop is trimmed as well: the space at the end goes, the tab stays,
        // and the two names match.
        LibErr_ProcStackPop(QStringLiteral("\tTabbed "));
        LibErr_ProcStackPop(QStringLiteral("cmdInstallClick"));
        QVERIFY(seenModals().empty());
        QCOMPARE(glProcStackCount, 0);
    }

    void aPopOnAnEmptyStackDoesNothing() {
        LibErr_ProcStackPop(QStringLiteral("Anything"));
        QCOMPARE(glProcStackCount, 0);
        QVERIFY(seenModals().empty());
    }

    void aMismatchNamesThePopperAndStillPops() {
        LibErr_ProcStackPush(QStringLiteral("M"), QStringLiteral("Outer"));
        LibErr_ProcStackPush(QStringLiteral("M"), QStringLiteral("Alpha"));
        answerClick(QStringLiteral("Cancel"));
        // The leading space is trimmed for the comparison, so the letter case alone makes the
        // mismatch. The message still shows the name as it was passed, space included.
        LibErr_ProcStackPop(QStringLiteral(" alpha")); // differs in letter case only
        QCOMPARE(seenModals().size(), std::size_t{1});
        const SeenModal& seen = seenModals()[0];
        QCOMPARE(seen.title, QStringLiteral("Internal ErrorHandler Error"));
        QVERIFY(
            seen.text.startsWith(QStringLiteral(" alpha\n\nErrorNo.   : 0\n"
                                                "ErrorDesc  : Procedure Stack Pop Mismatch\n")));
        // Two entries were pushed and one is left: the mismatch is reported, but the top entry is
        // removed all the same.
        QCOMPARE(glProcStackCount, 1);
        // Only the count says which rows are in use; rows at or beyond it may hold old names and
        // must not be read as entries.
        QCOMPARE(gsProcStack[1][1], QStringLiteral("Alpha")); // the row is not cleared
        QCOMPARE(giLastErrorAction, ACTION_CANCEL);
    }

    void aProcedureLeftByTheHandlerLeavesAStaleEntry() {
        // The inner procedure's failure is answered with Cancel (button 0 made a Cancel button,
        // as a query message would offer), so it leaves without popping.
        answerWith([](QWidget* modal) {
            // The clicked button still reads Abort, but slot 0 now stands for Cancel, so the inner
            // protocol leaves its procedure instead of ending the program.
            giDlgButton[0] = ACTION_CANCEL;
            QTest::mouseClick(findButton(modal, QStringLiteral("Abort")), Qt::LeftButton);
        });
        // Answers are used in the order they are queued: the first goes to the inner failure, this
        // one to the message that the outer pop brings up later.
        answerClick(QStringLiteral("Cancel")); // the outer pop's mismatch message
        QString innerResult;
        // Starts as true, the opposite of what is expected, so the check below fails if the inner
        // run never sets it.
        bool innerCompleted = true;
        errors::Protocol outer(QStringLiteral("frmMainForm"), QStringLiteral("Outer"));
        const bool outerCompleted = outer.run([&] {
            outer.statement([&] {
                errors::Protocol inner(QStringLiteral("GEN_GeneralRoutines"),
                                       QStringLiteral("Inner"));
                innerCompleted = inner.run([&] {
                    // Assigned before the failure and kept: leaving the procedure undoes nothing,
                    // it only skips the statements that follow.
                    inner.statement([&] { innerResult = QStringLiteral("partial"); });
                    inner.statement([] { platform::raise(platform::ERR_PATH_NOT_FOUND); });
                    inner.statement([&] { innerResult = QStringLiteral("complete"); });
                });
                // Checked inside the outer statement, before the outer procedure pops: "Outer" in
                // row 0 and the abandoned "Inner" in row 1.
                QCOMPARE(glProcStackCount, 2); // its entry stays
            });
        });
        QVERIFY(!innerCompleted);
        // Leaving the inner procedure is not an error for its caller, so the outer one runs to its
        // end.
        QVERIFY(outerCompleted);
        QCOMPARE(innerResult, QStringLiteral("partial"));
        QCOMPARE(seenModals().size(), std::size_t{2});
        QCOMPARE(seenModals()[1].title, QStringLiteral("Internal ErrorHandler Error"));
        // The message names the procedure that asked for the pop, not the stale entry it found on
        // top.
        QVERIFY(seenModals()[1].text.startsWith(QStringLiteral("Outer\n")));
        // The stale "Inner" was removed in place of "Outer", which is now the stale one.
        QCOMPARE(glProcStackCount, 1);
        QCOMPARE(gsProcStack[0][1], QStringLiteral("Outer"));
    }

    void renderingListsInnermostFirst() {
        LibErr_ProcStackPush(QStringLiteral("frmMainForm"), QStringLiteral("cmdInstallClick"));
        LibErr_ProcStackPush(QStringLiteral("LibErr_ErrorLibrary"),
                             QStringLiteral("PositionErrorForm"));
        // The number in brackets is the row, so the newest entry has the highest. Every line ends
        // in a line break, the last one too.
        QCOMPARE(LibErr_ProcStackToText(),
                 QStringLiteral(" (1)  [LibErr_ErrorLibrary]PositionErrorForm\r\n"
                                " (0)  [frmMainForm]cmdInstallClick\r\n"));
        resetProgram();
        QCOMPARE(LibErr_ProcStackToText(), QString());
    }

    void fortyEntriesRenderThe32Outermost() {
        // Rows 0 to 39 are in use, but rendering stops at 32 lines: rows 32 to 39, the eight
        // innermost, are left out, and the list starts at row 31.
        pushMany(40);
        const QStringList lines = LibErr_ProcStackToText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 33); // 32 lines and the empty rest after the last break
        QCOMPARE(lines.first(), QStringLiteral(" (31)  [Mod31]Proc31"));
        QCOMPARE(lines[31], QStringLiteral(" (0)  [Mod0]Proc0"));
        QCOMPARE(lines.last(), QString());
    }

    void aStackDeeperThan16BitsCannotBeRendered() {
        // One more than the largest 16-bit value, 32767. The count is set without pushing
        // anything, so the overflow has to come before a row is read: the table has no such row.
        glProcStackCount = 32768;
        answerClick(QStringLiteral("Cancel"));
        QCOMPARE(LibErr_ProcStackToText(), QString());
        QCOMPARE(seenModals().size(), std::size_t{1});
        QVERIFY(seenModals()[0].text.startsWith(
            QStringLiteral("LibErr_ProcStackToText\n\nErrorNo.   : 6\nErrorDesc  : Overflow\n")));
        // No entries stand behind the count, so it goes back to 0 before anything else uses the
        // stack.
        glProcStackCount = 0;
    }

    void theInternalErrorMessage() {
        // This function only builds the text and shows nothing, so no answer is queued. It uses
        // \r\n, whereas the text seen in the modal has plain \n.
        QCOMPARE(LibErr_InternalErrorText(53, QStringLiteral("File not found"),
                                          QStringLiteral("LibErr_ProcStackPush")),
                 QStringLiteral("LibErr_ProcStackPush\r\n\r\nErrorNo.   : 53\r\n"
                                "ErrorDesc  : File not found\r\n\r\n"
                                "The program encountered an unexpected error\r\n"
                                "within the above Error Handler procedure.\r\n"
                                "Notify System Administrator of error.\r\n"
                                "Press OK to immediately Exit program.\r\n"
                                "Press CANCEL to continue program."));
    }

    void enterInTheInternalErrorMessageChoosesCancel() {
        // Return presses the default button, so this pins Cancel as the default: a stray Enter
        // lets the program go on instead of ending it.
        answerKey(Qt::Key_Return);
        QCOMPARE(LibErr_DispInternalErrorMsg(5, QStringLiteral("d"), QStringLiteral("P")),
                 ACTION_CANCEL);
        QCOMPARE(seenModals().size(), std::size_t{1});
        QCOMPARE(seenModals()[0].buttons, (QStringList{"OK", "Cancel"}));
    }

    void okInTheInternalErrorMessageEndsTheProgram() {
        const ChildResult r = runChild(QStringLiteral("okInInternalMessage"));
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, LIBERR_EXIT_AFTER_ERROR); // a failed run, for whoever started it
    }

    void aFailureInsideTheLibraryIsReportedUnderItsName() {
        answerClick(QStringLiteral("Cancel"));
        // The raise does not get out of LibErr_Guarded; it becomes the internal error message and
        // a false result, which the caller must check. The name in the message is the one passed
        // in here, as nothing was pushed on the trace stack.
        QVERIFY(!LibErr_Guarded(QStringLiteral("LibErr_ProcStackPush"),
                                [] { platform::raise(platform::ERR_OUT_OF_MEMORY); }));
        QVERIFY(seenModals()[0].text.startsWith(QStringLiteral(
            "LibErr_ProcStackPush\n\nErrorNo.   : 7\nErrorDesc  : Out of memory\n")));
        // The choice made in the internal message is stored in the same global as an answer to the
        // general dialog.
        QCOMPARE(giLastErrorAction, ACTION_CANCEL);
    }
};
QUILL_TEST(TraceStackTest)

#include "TraceStackTest.moc"
