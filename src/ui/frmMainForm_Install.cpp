#include "ui/frmMainForm.h"

void frmMainForm::cmdInstall_Click() {}

void frmMainForm::cmdUninstall_Click() {}
