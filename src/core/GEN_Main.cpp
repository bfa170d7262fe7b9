#include "core/GEN_Main.h"

#include "core/GEN_MainWindow.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>

void Main() {
    LibErr_InitVariables();
    QString directory = QCoreApplication::applicationDirPath();
    // A program in the root folder gets the empty text, so that "\name" appended stays valid.
    if (directory.endsWith(QLatin1Char('/')) || directory.endsWith(QLatin1Char('\\')))
        directory.chop(1);
    gsAppPath = directory;
    // The folder is held from now on: every later read beneath it goes through this descriptor.
    platform::holdProgramFolder(QCoreApplication::applicationDirPath());
    if (GEN_MainWindow* window = GEN_InstalledMainWindow())
        window->show();
}
