/*
 * Holds the storage that the trace stack, the run-time error handler and the message dialog share.
 * The handler fills the title, message, icon and button fields before each dialog is loaded.
 */
#include "errors/LibErr_State.h"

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
