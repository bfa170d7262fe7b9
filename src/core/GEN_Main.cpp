#include "core/GEN_Main.h"

#include "core/GEN_CatalogReader.h"
#include "core/GEN_MainWindow.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryReadAhead.h"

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
    // The catalog is read and split into entries on a thread of its own while the main window is
    // built; the window's load opens it as always and takes those entries if the file is still
    // the one read.
    const GEN_CatalogReadAhead catalog;
    // So is the registry's store, whose keys the first screen's marks need (the levels folder
    // comes from the game's key); the first key open takes them if the file is still the one read.
    const platform::RegistryReadAhead registry;
    if (GEN_MainWindow* window = GEN_InstalledMainWindow())
        window->show();
}
