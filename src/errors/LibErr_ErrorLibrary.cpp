#include "errors/LibErr_ErrorLibrary.h"

#include "errors/LibErr_Internal.h"
#include "platform/Process.h"
#include "platform/RuntimeError.h"
#include "platform/Strings.h"
#include "platform/gui/MsgBox.h"

std::vector<std::array<QString, 2>> gsProcStack;
int32_t glProcStackCount = 0;
int16_t giLastErrorAction = 0;

std::array<QString, 21> gsButtonCaption;
uint32_t glDlgBackColor = 0;
uint32_t glDlgForeColor = 0;
uint32_t glDlgButtonColor = 0;
float gsngDlgTopRatio = 0.0F;
float gsngDlgLeftRatio = 0.0F;

QString gsDlgTitle;
QString gsDlgMessage;
int16_t giDlgIcon = 0;
std::array<int16_t, 3> giDlgButton{0, 0, 0};
int16_t giDlgFocusButton = 0;
int16_t giDlgNoMargin = 0;
int16_t giDlgSideButtons = 0;
int16_t giDlgResult = 0;

namespace {
constexpr int kInitialRows = 17;
constexpr int kGrowRows = 8;
constexpr int32_t kRenderedRows = 32;
} // namespace

void LibErr_InitVariables() {
    LibErr_Guarded(QStringLiteral("LibErr_InitVariables"), [] {
        glProcStackCount = 0;
        gsProcStack.assign(kInitialRows, {});
        gsngDlgTopRatio = 0.5F;
        gsngDlgLeftRatio = 0.5F;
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

void LibErr_ProcStackPush(const QString& moduleName, const QString& procedureName) {
    LibErr_Guarded(QStringLiteral("LibErr_ProcStackPush"), [&] {
        if (glProcStackCount >= static_cast<int32_t>(gsProcStack.size()))
            gsProcStack.resize(gsProcStack.size() + kGrowRows);
        auto& row = gsProcStack.at(static_cast<std::size_t>(glProcStackCount));
        row[0] = QLatin1Char('[') + platform::Trim(moduleName) + QLatin1Char(']');
        row[1] = platform::Trim(procedureName);
        glProcStackCount = platform::toInt32(int64_t{glProcStackCount} + 1);
    });
}

void LibErr_ProcStackPop(const QString& procedureName) {
    LibErr_Guarded(QStringLiteral("LibErr_ProcStackPop"), [&] {
        if (glProcStackCount <= 0)
            return;
        const auto& top = gsProcStack.at(static_cast<std::size_t>(glProcStackCount - 1));
        if (top[1] != platform::Trim(procedureName)) {
            giLastErrorAction = LibErr_DispInternalErrorMsg(
                0, QStringLiteral("Procedure Stack Pop Mismatch"), procedureName);
        }
        glProcStackCount = glProcStackCount - 1;
    });
}

QString LibErr_ProcStackToText() {
    QString text;
    LibErr_Guarded(QStringLiteral("LibErr_ProcStackToText"), [&] {
        // The row numbers are 16-bit: a deeper stack than that cannot be rendered.
        int16_t n = platform::toInt16(glProcStackCount);
        if (n > kRenderedRows)
            n = kRenderedRows;
        for (int16_t i = static_cast<int16_t>(n - 1); i >= 0; --i) {
            const auto& row = gsProcStack.at(static_cast<std::size_t>(i));
            text += QStringLiteral(" (") + QString::number(i) + QStringLiteral(")  ") + row[0] +
                    row[1] + QStringLiteral("\r\n");
        }
    });
    return text;
}

void LibErr_EndProgram() {
    platform::endProcess();
}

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
    const int16_t result = MsgBox(LibErr_InternalErrorText(number, description, procedureName),
                                  MB_OKCANCEL | MB_ICONSTOP | MB_DEFBUTTON2,
                                  QStringLiteral("Internal ErrorHandler Error"));
    if (result == ACTION_OK)
        LibErr_EndProgram();
    return result;
}
