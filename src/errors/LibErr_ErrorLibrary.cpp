/*
 * Gives the error library's shared state its working values: an empty trace stack, dialog
 * placement, button captions and system colours. Entries pushed before this call are dropped, so
 * it has to come before the first traced procedure.
 */
#include "errors/LibErr_ErrorLibrary.h"

#include "errors/LibErr_Guarded.h"
#include "errors/LibErr_State.h"
#include "errors/LibErr_TraceStack.h"

void LibErr_InitVariables() {
    LibErr_Guarded(QStringLiteral("LibErr_InitVariables"), [] {
        glProcStackCount = 0;
        gsProcStack.assign(kProcStackInitialRows, {});
        // At 0.5 half of the free screen space lies before the window, which centres it.
        gsngDlgTopRatio = 0.5F;
        gsngDlgLeftRatio = 0.5F;
        // The index is the caption number and agrees with the ACTION_ codes: 1 is OK, 2 Cancel, 3
        // Abort, 4 Retry, 5 Ignore.
        gsButtonCaption = {
            QString(),
            QStringLiteral("&OK"),
            QStringLiteral("&Cancel"),
            QStringLiteral("&Abort"),
            QStringLiteral("&Retry"),
            QStringLiteral("&Ignore"),
            QStringLiteral("&Yes"),
            QStringLiteral("&No"),
            QStringLiteral("&Undo"),
            QStringLiteral("&Redo"),
            QStringLiteral("&Add"),
            QStringLiteral("&Delete"),
            QStringLiteral("&Replace"),
            QStringLiteral("C&lose"),
            QStringLiteral("C&ontinue"),
            QStringLiteral("&Save"),
            QStringLiteral("&Don") + QChar(39) + QStringLiteral("t Save"),
            QStringLiteral("&Accept"),
            QStringLiteral("&Use Default"),
            QStringLiteral("&Set RLimit"),
            QStringLiteral("C&lear RLimit"),
        };
        glDlgBackColor = SYSCOLOR_BUTTON_FACE;
        glDlgForeColor = SYSCOLOR_WINDOW_TEXT;
        glDlgButtonColor = SYSCOLOR_BUTTON_FACE;
    });
}
