// A logic file that includes a Widgets header: it must not compile.
#include <QWidget>

int layerCheckWidgets() {
    return 0;
}
