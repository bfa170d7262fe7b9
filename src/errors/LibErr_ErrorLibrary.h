#pragma once
// The error library: the trace stack of running procedures, the central run-time error handler
// with its messages, the internal-error message, ending the program, and the request fields of
// the message dialog.

#include "platform/gui/MsgBox.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

// Message kinds of the central handler.
constexpr int16_t ERRKIND_FATAL = 0;
constexpr int16_t ERRKIND_GENERAL = 1;
constexpr int16_t ERRKIND_QUERY = 2;
constexpr int16_t ERRKIND_DATABASE = 3;

// Action codes and dialog results share the message box's result numbers.
constexpr int16_t ACTION_OK = IDOK;
constexpr int16_t ACTION_CANCEL = IDCANCEL;
constexpr int16_t ACTION_ABORT = IDABORT;
constexpr int16_t ACTION_RETRY = IDRETRY;
constexpr int16_t ACTION_IGNORE = IDIGNORE;
constexpr int16_t ACTION_YES = IDYES;
constexpr int16_t ACTION_NO = IDNO;

// The trace stack: row r holds entry r ("[" + module + "]", procedure); row 0 is outermost.
extern std::vector<std::array<QString, 2>> gsProcStack;
extern int32_t glProcStackCount;
extern int16_t giLastErrorAction;

extern std::array<QString, 21> gsButtonCaption;
// Colours as system-colour references (high bit set, low byte the system colour number).
extern uint32_t glDlgBackColor;
extern uint32_t glDlgForeColor;
extern uint32_t glDlgButtonColor;
extern float gsngDlgTopRatio;
extern float gsngDlgLeftRatio;

// Request fields of the message dialog.
extern QString gsDlgTitle;
extern QString gsDlgMessage;
extern int16_t giDlgIcon;
extern std::array<int16_t, 3> giDlgButton;
extern int16_t giDlgFocusButton;
extern int16_t giDlgNoMargin;
extern int16_t giDlgSideButtons;
extern int16_t giDlgResult;

constexpr uint32_t SYSCOLOR_BUTTON_FACE = 0x8000000F;
constexpr uint32_t SYSCOLOR_WINDOW_TEXT = 0x80000008;

void LibErr_InitVariables();
void LibErr_ProcStackPush(const QString& moduleName, const QString& procedureName);
void LibErr_ProcStackPop(const QString& procedureName);
QString LibErr_ProcStackToText();
[[noreturn]] void LibErr_EndProgram();
int16_t LibErr_DispInternalErrorMsg(int32_t number, const QString& description,
                                    const QString& procedureName);

int16_t LibErr_RuntimeErrorHandler(int16_t kind, int32_t number, const QString& procedureName,
                                   const std::optional<QString>& operation = std::nullopt);
int16_t LibErr_DispRuntimeErrorMsg(int16_t kind, const QString& errorText,
                                   const QString& procedureText, const QString& stackText);
void PositionErrorForm(QWidget* form);
