// A logic file that includes one of the program's windows: it must not compile.
#include "ui/frmMainForm.h"

int layerCheckWindow() {
    return 0;
}
