// The program's windows for the test executables that link them: installed into the logic as
// the program's start installs them, and unloaded between cases.
#include "support/ProgramFixture.h"

#include "ui/UI_InstallWindows.h"
#include "ui/frmDlgErrMessage.h"
#include "ui/frmMainForm.h"
#include "ui/frmSearchCriteria.h"

namespace {
const int registered = testsupport::registerProgramWindows(UI_InstallWindows, [] {
    frmSearchCriteria::unload();
    frmDlgErrMessage::unload();
    frmMainForm::unload();
});
} // namespace
