/*
 * Builds and shows the message for failures inside the error library itself. It asks through the
 * plain message box and not through the library's own dialog, so the report does not depend on the
 * code that has just failed.
 */
#include "errors/LibErr_InternalError.h"

#include "errors/LibErr_EndProgram.h"
#include "errors/LibErr_State.h"
#include "platform/gui/MsgBox.h"

QString LibErr_InternalErrorText(int32_t number, const QString& description,
                                 const QString& procedureName) {
    const QString br = QStringLiteral("\r\n");
    return procedureName + br + br + QStringLiteral("ErrorNo.   : ") + QString::number(number) +
           br + QStringLiteral("ErrorDesc  : ") + description + br + br +
           QStringLiteral("The program encountered an unexpected error") + br +
           QStringLiteral("within the above Error Handler procedure.") + br +
           QStringLiteral("Notify System Administrator of error.") + br +
           QStringLiteral("Press OK to immediately Exit program.") + br +
           QStringLiteral("Press CANCEL to continue program.");
}

int16_t LibErr_DispInternalErrorMsg(int32_t number, const QString& description,
                                    const QString& procedureName) {
    // The second button is the default, so pressing Enter chooses Cancel and keeps the program
    // running.
    const int16_t result = MsgBox(LibErr_InternalErrorText(number, description, procedureName),
                                  MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2,
                                  QStringLiteral("Internal ErrorHandler Error"));
    // LibErr_EndProgram does not return, so a caller gets a result back only for an answer other
    // than OK.
    if (result == ACTION_OK)
        LibErr_EndProgram(LIBERR_EXIT_AFTER_ERROR);
    return result;
}
