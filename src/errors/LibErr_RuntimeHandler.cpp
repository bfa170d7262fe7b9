/*
 * Turns a run-time error into a message and the user's answer. LibErr_RuntimeErrorHandler collects
 * the texts for the error, the procedure and the trace stack; LibErr_DispRuntimeErrorMsg adds the
 * paragraph and buttons for the kind of error, stores everything in the shared request fields and
 * shows the installed dialog. PositionErrorForm places that dialog between loading and showing. An
 * answer of 0 means that no button was chosen, and Protocol then leaves the failing procedure.
 */
#include "errors/LibErr_RuntimeHandler.h"

#include "errors/LibErr_Guarded.h"
#include "errors/LibErr_MessageWindow.h"
#include "errors/LibErr_State.h"
#include "errors/LibErr_TraceStack.h"
#include "errors/Protocol.h"
#include "platform/RuntimeError.h"
#include "platform/gui/WindowTwips.h"

namespace {
const QString kBr = QStringLiteral("\r\n");

// The paragraph that tells the user what the kind of error means and what each button does.
QString kindParagraph(int16_t kind) {
    // Shared opening of every kind except the database one, whose sentence is worded differently.
    const QString first =
        QStringLiteral("The program encountered an unexpected error condition which ");
    const QString press =
        QStringLiteral("Press ABORT to immediately Exit program.") + kBr +
        QStringLiteral("Press RETRY to retry the offending operation.") + kBr +
        QStringLiteral("Press IGNORE to continue program by ignoring the error.") + kBr +
        QStringLiteral("   NOTE: The IGNORE option may damage you data.") + kBr + kBr;
    const QString notify =
        QStringLiteral("Please record this error and notify System Administrator.");
    switch (kind) {
    case ERRKIND_FATAL:
        return first + kBr + QStringLiteral("prevents continued operation.") + kBr + notify + kBr +
               kBr + press;
    case ERRKIND_QUERY:
        return first + kBr +
               QStringLiteral(
                   "may cause incorrect processing but not prevent continued operation.") +
               kBr + QStringLiteral("This error may be caused by incorrect query parameters.") +
               kBr + notify + kBr + kBr +
               QStringLiteral("Press CANCEL to cancel the offending operation.") + kBr +
               QStringLiteral("Press RETRY to retry the offending operation.") + kBr +
               QStringLiteral("Press IGNORE to continue program by ignoring the error.") + kBr +
               kBr;
    case ERRKIND_DATABASE:
        return QStringLiteral("The program encountered an unexpected database error condition") +
               kBr +
               QStringLiteral("may cause incorrect processing or prevent continued operation.") +
               kBr +
               QStringLiteral(
                   "The error may be in the connection or or in the host database system.") +
               kBr + notify + kBr + kBr +
               QStringLiteral("Press ABORT to immediately Exit program.") + kBr +
               QStringLiteral("Press RETRY to retry the offending database operation.") + kBr +
               QStringLiteral("Press CANCEL to cancel the offending operation.") + kBr;
    default: // ERRKIND_GENERAL, and any kind outside 0..3, which no caller passes
        return first + kBr +
               QStringLiteral("may cause incorrect operation or prevent continued operation.") +
               kBr + notify + kBr + kBr + press;
    }
}

// Writes only the request fields for buttons and icon. The codes are also caption numbers, so {3,
// 4, 5} stands for Abort, Retry, Ignore, and 0 fills the places that a kind does not use.
void setButtonsAndIcon(int16_t kind) {
    switch (kind) {
    case ERRKIND_FATAL:
        giDlgButton = {ACTION_ABORT, 0, 0};
        giDlgIcon = 1;
        break;
    case ERRKIND_QUERY:
        giDlgButton = {ACTION_CANCEL, ACTION_RETRY, ACTION_IGNORE};
        giDlgIcon = 3;
        break;
    case ERRKIND_DATABASE:
        giDlgButton = {ACTION_ABORT, ACTION_RETRY, ACTION_CANCEL};
        giDlgIcon = 1;
        break;
    default:
        giDlgButton = {ACTION_ABORT, ACTION_RETRY, ACTION_IGNORE};
        giDlgIcon = 1;
        break;
    }
}
} // namespace

// The result starts at 0 and keeps that value if composing the message fails and the user cancels
// the internal-error message, so the caller sees the same answer as for a dialog closed without a
// choice.
int16_t LibErr_RuntimeErrorHandler(int16_t kind, int32_t number, const QString& procedureName,
                                   const std::optional<QString>& operation) {
    int16_t result = 0;
    LibErr_Guarded(QStringLiteral("LibErr_RuntimeErrorHandler"), [&] {
        QString procedureText = QStringLiteral("Procedure   : ") + procedureName;
        if (operation)
            procedureText += kBr + QStringLiteral("Operation   : ") + *operation;
        QString errorText = QStringLiteral("Error No.      : ") + QString::number(number) + kBr;
        // Descriptions are looked up only for numbers from 0 to 65534; a negative number, 65535 or
        // anything above gets N/A.
        if (number >= 65535 || number < 0)
            errorText += QStringLiteral("Error Desc. : N/A");
        else
            errorText += QStringLiteral("Error Desc. : ") + platform::errorDescription(number);
        // The stack is rendered before PositionErrorForm pushes an entry of its own, so the list
        // shows the calls that led to the error and not the handling of it.
        const QString stackText = LibErr_ProcStackToText();
        result = LibErr_DispRuntimeErrorMsg(kind, errorText, procedureText, stackText);
    });
    return result;
}

// Has a guard of its own, so a failure here is reported under this procedure's name and ends as 0;
// the guard in LibErr_RuntimeErrorHandler does not see it.
int16_t LibErr_DispRuntimeErrorMsg(int16_t kind, const QString& errorText,
                                   const QString& procedureText, const QString& stackText) {
    int16_t result = 0;
    LibErr_Guarded(QStringLiteral("LibErr_DispRuntimeErrorMsg"), [&] {
        const QString paragraph = kindParagraph(kind);
        setButtonsAndIcon(kind);
        // The request fields must all be set before load(), because the dialog is laid out from
        // them.
        gsDlgMessage = procedureText + kBr + kBr + errorText + kBr + kBr + paragraph +
                       QStringLiteral("Calling Procedures:") + kBr + stackText;
        gsDlgTitle = QStringLiteral("Program Runtime Error");
        giDlgFocusButton = 0;
        giDlgNoMargin = 0;
        giDlgSideButtons = 0;
        LibErr_MessageWindow* dialog = LibErr_GetMessageWindow();
        if (!dialog)
            return; // no dialog to ask: the failing procedure leaves
        // Loading comes first because the placement needs the outer size of the finished window.
        PositionErrorForm(dialog->load());
        // A dialog that could not lay itself out closes at once with 0, which leaves the failing
        // procedure.
        result = dialog->showModal();
    });
    return result;
}

// Follows the error protocol like an ordinary procedure: it has a trace entry while it runs, and
// an error in one of its steps goes to the central handler again, nested in the message being
// prepared.
void PositionErrorForm(QWidget* form) {
    errors::Protocol p(QStringLiteral("LibErr_ErrorLibrary"), QStringLiteral("PositionErrorForm"));
    float left = 0;
    float top = 0;
    float screenWidth = 0;
    float screenHeight = 0;
    p.run([&] {
        p.statement([&] {
            left = 0;
            top = 0;
        });
        p.statement([&] {
            screenWidth = gui::screenWidthTwips();
            screenHeight = gui::screenHeightTwips();
        });
        p.statement([&] {
            // The ratio divides the space that the window leaves free. With a screen 15360 twips
            // wide, a window of 6000 and a ratio of 0.5, left becomes (15360 - 6000) * 0.5 = 4680.
            left = (screenWidth - gui::outerWidthTwips(form)) * gsngDlgLeftRatio + left;
            top = (screenHeight - gui::outerHeightTwips(form)) * gsngDlgTopRatio + top;
        });
        // A window larger than the screen gives a negative position: 16000 twips on 15360 comes to
        // -320. Setting it to 0 keeps the left edge visible and lets the excess run off the far
        // side.
        if (p.test([&] { return left < 0; }))
            p.statement([&] { left = 0; });
        if (p.test([&] { return top < 0; }))
            p.statement([&] { top = 0; });
        p.statement([&] { gui::moveWindowTwips(form, left, top); });
    });
}
