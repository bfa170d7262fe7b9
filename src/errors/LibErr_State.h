#pragma once
// The error library's program-wide state: the trace stack, the last action code, the button
// caption table, the dialog's colours and placement ratios, and the request fields through which
// the message dialog is called. All start empty or 0; LibErr_InitVariables fills them.

#include "platform/gui/MsgBox.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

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
