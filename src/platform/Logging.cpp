#include "platform/Logging.h"

// Every category starts with nothing enabled (fatal is the only level it would let through, and
// the program logs none): a rule of QT_LOGGING_RULES, or of QLoggingCategory::setFilterRules,
// turns its levels on.
Q_LOGGING_CATEGORY(lcPlatform, "quillmere.platform", QtFatalMsg)
Q_LOGGING_CATEGORY(lcShell, "quillmere.shell", QtFatalMsg)
Q_LOGGING_CATEGORY(lcErrors, "quillmere.errors", QtFatalMsg)
Q_LOGGING_CATEGORY(lcCore, "quillmere.core", QtFatalMsg)
Q_LOGGING_CATEGORY(lcConfig, "quillmere.config", QtFatalMsg)
Q_LOGGING_CATEGORY(lcSearch, "quillmere.search", QtFatalMsg)
Q_LOGGING_CATEGORY(lcFileops, "quillmere.fileops", QtFatalMsg)
Q_LOGGING_CATEGORY(lcRecords, "quillmere.records", QtFatalMsg)
Q_LOGGING_CATEGORY(lcCheck, "quillmere.check", QtFatalMsg)
Q_LOGGING_CATEGORY(lcUi, "quillmere.ui", QtFatalMsg)
