#pragma once
// The program's logging categories, one per subsystem. Each is off unless QT_LOGGING_RULES turns
// it on (for example QT_LOGGING_RULES="quillmere.*=true", or "quillmere.shell=true" for the
// engine alone): nothing is printed otherwise. Every refusal of the file-operation engine and
// every fault the program mends (a value it corrects, an entry it refuses) leaves one line, at
// warning level, in the category of the subsystem that decided it.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // quillmere.platform: the stand-ins for the services
Q_DECLARE_LOGGING_CATEGORY(lcShell)    // quillmere.shell: the file-operation engine
Q_DECLARE_LOGGING_CATEGORY(lcErrors)   // quillmere.errors: the error library
Q_DECLARE_LOGGING_CATEGORY(lcCore)     // quillmere.core: the catalog and the shared state
Q_DECLARE_LOGGING_CATEGORY(lcConfig)   // quillmere.config: the configuration, the levels folder
Q_DECLARE_LOGGING_CATEGORY(lcSearch)   // quillmere.search: the search terms and the filter
Q_DECLARE_LOGGING_CATEGORY(lcFileops)  // quillmere.fileops: installing and uninstalling
Q_DECLARE_LOGGING_CATEGORY(lcRecords)  // quillmere.records: the install records
Q_DECLARE_LOGGING_CATEGORY(lcCheck)    // quillmere.check: the collection check
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // quillmere.ui: the program's windows
