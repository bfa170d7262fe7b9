#include "ui/frmMainForm.h"

#include "ui/frmSearchCriteria.h"

// Shows the search window modally; it returns once the window has been hidden or closed. When
// the user confirms, the filter has already rebuilt the list by then.
void frmMainForm::cmdSearch_Click() {
    frmSearchCriteria::instance()->exec();
}
