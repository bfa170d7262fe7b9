/*
 * Turns the argument list into a request for one answer, or into an error text, and builds the
 * usage line and the option help. The tables of answers and modifiers feed both the parser and the
 * help, so an option added there is accepted and described together, while the code that acts on
 * an answer lives with the caller. CL_Parse registers the tables, parses, then settles the answer,
 * its modifiers and its folder in that order, returning at the first error. The toolkit's options
 * are registered too, so that they are not refused as unknown.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// An answer on the terminal: its option names, the FOLDER it may take, its help text (lines
// already broken, without the option column).
struct AnswerOption {
    CL_Answer answer;
    // The first name is the one looked up in the parser, the last the one shown in messages and in
    // the usage line, so a short form goes before the long one.
    QStringList names;
    // Placeholder shown in the help. Being empty also means that the answer accepts no positional
    // argument.
    QString folder;
    QStringList help;
};

// A modifier that belongs to one answer.
struct Modifier {
    QString name;
    // The modifier is refused unless this answer is the one chosen.
    CL_Answer of;
    QStringList help;
};

// The order here is the order of the paragraphs in the help and of the forms in the usage line.
// The list is static, so pointers to its elements stay valid after the call; CL_Parse keeps one.
const std::vector<AnswerOption>& answers() {
    static const std::vector<AnswerOption> list{
        {CL_Answer::Check,
         {QStringLiteral("check")},
         QStringLiteral("FOLDER"),
         {QStringLiteral("check the collection in FOLDER (else the program's own folder)"),
          QStringLiteral("as the program reads it, changing nothing: one line per"),
          QStringLiteral("problem, as inputdat.txt:LINE: ..., Quillmere.INI: ...,"),
          QStringLiteral("cover.bmp: ... or Package/path: ...; doubtful things as"),
          QStringLiteral("warning: lines, counted apart; the game's side in the summary")}},
        {CL_Answer::Verify,
         {QStringLiteral("verify")},
         QStringLiteral("FOLDER"),
         {QStringLiteral("compare every installed entry of the collection in FOLDER"),
          QStringLiteral("(else the program's own folder) with its pack, byte for"),
          QStringLiteral("byte, writing nothing: one line per difference, as"),
          QStringLiteral("Package: missing FILE, changed FILE, extra FILE (what the"),
          QStringLiteral("player or the game added) or incomplete; then a summary;"),
          QStringLiteral("exit 0 when all match, 1 with differences, 2 when the"),
          QStringLiteral("collection or the levels folder cannot be read")}},
        {CL_Answer::Help,
         {QStringLiteral("h"), QStringLiteral("help")},
         QString(),
         {QStringLiteral("show this text and exit")}},
        {CL_Answer::Version,
         {QStringLiteral("version")},
         QString(),
         {QStringLiteral("show the version and exit")}},
    };
    return list;
}

const std::vector<Modifier>& modifiers() {
    static const std::vector<Modifier> list{
        {QStringLiteral("game"),
         CL_Answer::Check,
         {QStringLiteral("with --check: count the game's side (the registry key in the"),
          QStringLiteral("Wine prefix, the game's folder) as problems: is my game found?")}},
    };
    return list;
}

// The toolkit's own options, taken by the window's start; hidden from the help.
struct ToolkitOption {
    const char* name;
    // Whether the option takes a value. With true, "-style fusion" uses up both words; with false,
    // "fusion" would be left over as a positional argument and be refused.
    bool value;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"dialogs", true},
    {"fontengine", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// One-letter names get one dash, longer ones two: "h" becomes "-h" and "help" becomes "--help".
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Gives the left column of the help, such as "-h, --help" or "--check [FOLDER]".
QString synopsis(const AnswerOption& option) {
    QStringList names;
    for (const QString& name : option.names)
        names << dashed(name);
    QString text = names.join(QStringLiteral(", "));
    if (!option.folder.isEmpty())
        text += QStringLiteral(" [%1]").arg(option.folder);
    return text;
}

// The argument as typed that gave the unknown option `name`.
QString typedArgument(const QStringList& arguments, const QString& name) {
    // The parser reports an unknown option without dashes or value, so each argument is stripped
    // the same way and compared. For the name "chek", the typed "-chek=x" is returned whole, and
    // the error quotes what the player wrote. Words after "--" are not options, so the search ends
    // there.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        QString bare = argument;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (bare.section(QLatin1Char('='), 0, 0) == name && argument.startsWith(QLatin1Char('-')))
            return argument;
    }
    return dashed(name);
}

} // namespace

CL_Request CL_Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // -style and --style alike, as the toolkit takes them; -h is the one short option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const AnswerOption& option : answers())
        parser.addOption(QCommandLineOption(option.names));
    for (const Modifier& modifier : modifiers())
        parser.addOption(QCommandLineOption(modifier.name));
    for (const ToolkitOption& option : kToolkitOptions) {
        QCommandLineOption toolkit(QString::fromLatin1(option.name));
        if (option.value)
            toolkit.setValueName(QStringLiteral("value"));
        parser.addOption(toolkit);
    }

    CL_Request request;
    // The parser skips the first entry as the program's name, which the arguments passed in do not
    // have. Without this filler the first real argument would be lost.
    QStringList withProgram{QStringLiteral("quillmere")};
    withProgram += arguments;
    // parse() reports failure by its result, where process() would print and end the program
    // itself. A failure without an unknown name, such as an option lacking its value, uses the
    // parser's own text.
    if (!parser.parse(withProgram)) {
        const QStringList unknown = parser.unknownOptionNames();
        request.error = unknown.isEmpty() ? parser.errorText()
                                          : QStringLiteral("unknown option %1")
                                                .arg(typedArgument(arguments, unknown.first()));
        return request;
    }
    request.platform = parser.isSet(QStringLiteral("platform"));

    // Help wins over everything else asked; otherwise at most one answer at a time.
    const AnswerOption* chosen = nullptr;
    for (const AnswerOption& option : answers()) {
        if (!parser.isSet(option.names.first()))
            continue;
        if (option.answer == CL_Answer::Help) {
            request.answer = CL_Answer::Help;
            return request;
        }
        if (chosen) {
            request.error = QStringLiteral("%1 and %2 cannot be asked together")
                                .arg(dashed(chosen->names.last()), dashed(option.names.last()));
            return request;
        }
        chosen = &option;
    }
    // A modifier without its answer is an error, even when no answer was asked at all: "--game"
    // alone gives "--game goes with --check". The inner loop only finds the name of that answer
    // for the message.
    for (const Modifier& modifier : modifiers())
        if (parser.isSet(modifier.name) && (!chosen || chosen->answer != modifier.of)) {
            for (const AnswerOption& option : answers())
                if (option.answer == modifier.of)
                    request.error = QStringLiteral("%1 goes with %2")
                                        .arg(dashed(modifier.name), dashed(option.names.last()));
            return request;
        }

    const QStringList positional = parser.positionalArguments();
    // Doubles as the index of the first argument too many. For "--check a b" it is 1 and the error
    // names "b"; for "--version a" it is 0 and the error names "a".
    const int allowed = chosen && !chosen->folder.isEmpty() ? 1 : 0;
    if (positional.size() > allowed) {
        const QString extra = positional.at(allowed);
        request.error =
            allowed == 1 ? QStringLiteral("%1 takes one %2, not also \"%3\"")
                               .arg(dashed(chosen->names.last()), chosen->folder, extra)
            : chosen
                ? QStringLiteral("%1 takes no argument, not \"%2\"")
                      .arg(dashed(chosen->names.last()), extra)
                : QStringLiteral("unexpected argument \"%1\"; the window takes none").arg(extra);
        return request;
    }
    // With no answer chosen, the request keeps its default, the window.
    if (chosen) {
        request.answer = chosen->answer;
        if (allowed == 1 && !positional.isEmpty())
            request.folder = positional.first();
    }
    // Can be true only together with --check, as the modifier loop above has returned for other
    // cases.
    request.game = parser.isSet(QStringLiteral("game"));
    return request;
}

QString CL_UsageLine() {
    QStringList forms;
    for (const AnswerOption& option : answers()) {
        // Help and version are appended after the loop instead, so they close the line. The whole
        // reads "Usage: quillmere [--check [--game] [FOLDER] | --verify [FOLDER] | --help |
        // --version]".
        if (option.answer == CL_Answer::Help || option.answer == CL_Answer::Version)
            continue;
        QString form = dashed(option.names.last());
        for (const Modifier& modifier : modifiers())
            if (modifier.of == option.answer)
                form += QStringLiteral(" [%1]").arg(dashed(modifier.name));
        if (!option.folder.isEmpty())
            form += QStringLiteral(" [%1]").arg(option.folder);
        forms << form;
    }
    forms << QStringLiteral("--help") << QStringLiteral("--version");
    return QStringLiteral("Usage: quillmere [%1]").arg(forms.join(QStringLiteral(" | ")));
}

QString CL_OptionsHelp() {
    // Help texts start after 22 characters: the left part is padded to 21 and one space follows.
    // Padding does not cut, so a longer left part would push its first line out of the column.
    constexpr int kColumn = 22;
    QString text;
    auto paragraph = [&](const QString& left, const QStringList& lines) {
        QString first = left.leftJustified(kColumn - 1) + QLatin1Char(' ');
        for (int k = 0; k < lines.size(); ++k)
            text += (k == 0 ? first : QString(kColumn, QLatin1Char(' '))) + lines.at(k) +
                    QLatin1Char('\n');
    };
    for (const AnswerOption& option : answers()) {
        paragraph(QStringLiteral("  ") + synopsis(option), option.help);
        for (const Modifier& modifier : modifiers())
            if (modifier.of == option.answer)
                paragraph(QStringLiteral("    ") + dashed(modifier.name), modifier.help);
    }
    // These numbers are written out by hand; main returns 2 as kExitCannot and 1 when there is no
    // display, so a change there needs one here.
    text += QStringLiteral(
        "\n"
        "Exit status:\n"
        "  0  done; the check found no problem; verify found every entry as installed\n"
        "  1  the check found problems (warnings alone leave it 0), verify found\n"
        "     differences, or there is no display for the window\n"
        "  2  the command line is wrong, the collection (or, for verify, the levels\n"
        "     folder) cannot be read, or standard output cannot be written\n"
        "  3  the program was ended through Abort in a run-time error message or OK in\n"
        "     the internal-error message\n");
    return text;
}
