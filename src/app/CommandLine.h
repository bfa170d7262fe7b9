#pragma once
// The program's command line, read strictly: the answers it gives on the terminal (each an option
// of its own, some taking a FOLDER after them), the modifiers that belong to one of them, and the
// toolkit's own options, which are left for the window's start. Anything else is an error that
// names the argument, so a mistyped option never opens the window.

#include <QString>
#include <QStringList>

enum class CL_Answer { Window, Help, Version, Check, Verify };

struct CL_Request {
    CL_Answer answer = CL_Answer::Window;
    QString folder;        // the FOLDER after an answer that takes one; empty for the program's own
    bool game = false;     // --game: the check counts the game's side as problems
    bool platform = false; // a platform was named on the command line (-platform NAME)
    QString error;         // why the command line is refused; empty when it is not
};

// Reads the arguments (without the program's name).
CL_Request CL_Parse(const QStringList& arguments);

// "Usage: quillmere [...]": one line, every answer and modifier in it.
QString CL_UsageLine();

// The options' part of the help: one paragraph per answer, then the exit statuses.
QString CL_OptionsHelp();
