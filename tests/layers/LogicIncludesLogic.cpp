// A logic file that includes the logic, the platform's windows as the logic reaches them and Gui:
// it compiles, so the two files beside it fail for what they include alone.
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/PackageSafety.h"
#include "platform/gui/MsgBox.h"

#include <QImage>

int layerCheckLogic() {
    return QImage().isNull() ? 0 : 1;
}
