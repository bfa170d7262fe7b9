#include "ui/frmMainForm.h"

void frmMainForm::cmdSearch_Click() {}
