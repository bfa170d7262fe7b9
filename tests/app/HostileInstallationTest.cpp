// The real program started on hostile installations: a copy of this executable is laid into a
// generated program folder beside its catalog, configuration, pictures and level folders, with a
// Wine prefix of its own, and a scripted user loads it, installs and uninstalls the first entry
// and exits, answering every window. Each case states the windows the user must see, and the
// program must end normally, in time, leaving everything outside the entry's own folder in the
// levels directory exactly as it was.
// The walk: load, search for the first entry by a piece of its name, Install, Uninstall, Exit.
#include "support/ChildProgram.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "core/GEN_Main.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_EndProgram.h"
#include "ui/frmMainForm.h"
#include "ui/frmSearchCriteria.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// ---- the scripted user, inside the started program ---------------------------------------

const char* kLogVariable = "QUILLMERE_WALK_LOG";
// In hostileWalk this holds the full path of the entry's own folder, empty when the case names
// none. In hostileAllInList it holds the whole levels folder instead.
const char* kTargetVariable = "QUILLMERE_WALK_TARGET";
// Read as an integer, so an unset variable counts as 0 and the very first run-time error is then
// answered with Abort.
const char* kIgnoresVariable = "QUILLMERE_WALK_IGNORES";
// The limit keeps an error that comes back after every Ignore from holding the walk forever:
// messages 1 to 20 get Ignore, the 21st gets Abort.
constexpr int kIgnoresBeforeAbort = 20;

// Writes one compact JSON object per line. JSON escapes line breaks inside strings, so a window
// text of several lines still takes one line and readLog can split the file at newlines. The file
// is opened and closed on each call, so what was logged before the program ends is there for the
// parent to read. If it cannot be opened the line is dropped, and the parent notices by the
// missing step or window.
void logLine(const QJsonObject& line) {
    QFile f(qEnvironmentVariable(kLogVariable));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

// Steps without a count log 0, so that readLog gets a value for each step and its two lists stay
// parallel.
void logStep(const QString& step, int value = 0) {
    logLine({{QStringLiteral("step"), step}, {QStringLiteral("value"), value}});
}

// Counts over the whole run, not per window or per procedure, so errors during the load use up the
// same allowance as errors during Install.
int gIgnores = 0;
QString gSearchName; // what the user types as the name in the search window

// The first run of letters and digits in the first entry's name (three at most): a term that
// finds that entry.
QString searchTermFor(const QString& name) {
    // "Castle Run" gives "Cas" and "Entry 0" gives "Ent". Leading characters that are neither
    // letters nor digits are skipped, and a later one ends the term, so the result is an unbroken
    // piece of the name. A name with no letter or digit gives an empty term.
    QString term;
    for (const QChar c : name) {
        if (c.isLetterOrNumber())
            term += c;
        else if (!term.isEmpty())
            break;
        // Stopping at three also keeps the typing short for the case whose name is 5 MB long: the
        // user types "nnn".
        if (term.size() == 3)
            break;
    }
    return term;
}

// Answers any window as a patient user would: Ignore in the run-time error message (until the
// user gives up and chooses Abort), OK in a message box.
void answerAnything(QWidget* modal) {
    // The search window is recognised by its type and handled before anything is logged, so it
    // does not count among the windows a case expects.
    if (auto* search = qobject_cast<frmSearchCriteria*>(modal)) {
        // Typed key by key; letters beyond ASCII arrive as the text of a key press.
        for (const QChar c : gSearchName) {
            if (c.unicode() < 128) {
                QTest::keyClick(search->txtName, c.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(search->txtName, &press);
            }
        }
        // Returning here keeps the search window out of the Ignore, OK and Escape handling below.
        QTest::mouseClick(search->cmdApplyFilter, Qt::LeftButton);
        return;
    }
    // The last recorded window is taken to be the one now being answered. It is logged before any
    // button is pressed, because the answer may end the program.
    const SeenModal& seen = seenModals().back();
    logLine({{QStringLiteral("title"), seen.title},
             {QStringLiteral("text"), seen.text},
             {QStringLiteral("buttons"), QJsonArray::fromStringList(seen.buttons)}});
    QString caption;
    // Ignore is looked for before OK, so only windows with an Ignore button raise the counter. The
    // counter goes up before the comparison: with a limit of 20 the 20th message still gets
    // Ignore, with a limit of 0 the first one gets Abort.
    if (findButton(modal, QStringLiteral("Ignore")))
        caption = ++gIgnores > qEnvironmentVariableIntValue(kIgnoresVariable)
                      ? QStringLiteral("Abort")
                      : QStringLiteral("Ignore");
    else if (findButton(modal, QStringLiteral("OK")))
        caption = QStringLiteral("OK");
    // A window with neither Ignore nor OK, or without the Abort button when it is wanted, is
    // closed with Escape so that the walk does not hang on it.
    if (QWidget* button = caption.isEmpty() ? nullptr : findButton(modal, caption))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        QTest::keyClick(modal, Qt::Key_Escape);
}

// Counts files, folders and links alike, without the folder itself. The standard Pack1 gives 3:
// level1.map, textures and textures/wall.tex.
int countEntries(const QString& folder) {
    return int(treeSnapshot(folder).size());
}

// The steps logged here are the ones walk() checks by name, so a renamed step must be renamed
// there too. Install and Uninstall are clicked even when the list is empty, since some cases
// expect the refusals that follow.
int walkThrough() {
    // The answers are set up before Main(), because the load itself can already show error
    // messages. There are far more of them than the windows a case expects, so a message that
    // keeps coming back is answered until the Abort limit ends it.
    for (int k = 0; k < 400; ++k)
        answerWith(answerAnything);
    const QString target = qEnvironmentVariable(kTargetVariable);
    Main();
    QApplication::processEvents();
    frmMainForm* form = frmMainForm::instance();
    // The value is the number of lines in the list. walk() compares it with the count after the
    // search.
    logStep(QStringLiteral("loaded"), form->lstName->count());
    // Search for the first entry by a piece of its name; the matches keep the catalog's order,
    // so it stays the first line.
    if (giListCount > 0)
        gSearchName = searchTermFor(gListRecords[1].Name);
    // answerAnything types gSearchName into the window this click opens, which is why the name is
    // set first. The records are counted from 1, and with an empty catalog the name stays empty.
    QTest::mouseClick(form->cmdSearch, Qt::LeftButton);
    logStep(QStringLiteral("searched"), form->lstName->count());
    // After a failed load the list can be empty; then no line is selected and the walk goes on
    // without one.
    if (form->lstName->count() > 0)
        form->lstName->setCurrentRow(0);
    QTest::mouseClick(form->cmdInstall, Qt::LeftButton);
    // Counted between the two clicks, because Uninstall takes the folder away again. A case
    // without a target logs 0.
    logStep(QStringLiteral("installed"), target.isEmpty() ? 0 : countEntries(target));
    QTest::mouseClick(form->cmdUninstall, Qt::LeftButton);
    // The link test comes first because exists() follows a link and reports a dangling one as
    // missing. The value is 1 when anything is left under the entry's name; it is shown in the
    // report of a failed check.
    logStep(QStringLiteral("uninstalled"),
            QFileInfo(target).isSymLink() || QFileInfo::exists(target));
    // Logged before the click, since a working Exit ends the process inside it and nothing after
    // it would be written.
    logStep(QStringLiteral("exit"));
    QTest::mouseClick(form->cmdExit, Qt::LeftButton);
    logStep(QStringLiteral("still running"));
    // Reached only when Exit did not end the program. The status differs from the 0 that a normal
    // exit gives, so the parent's check fails, and the last step in the log tells why.
    return 3;
}

// walk() passes this name to runChildProgram as a string, so the two must stay the same.
QUILL_CHILD(hostileWalk, walkThrough)

// All In List over the whole catalog: Install, then Uninstall, then Exit, answering every
// window.
int allInListThrough() {
    // A run over 100 entries can bring up many more windows than the walk of a single entry, so
    // more answers are prepared.
    for (int k = 0; k < 2000; ++k)
        answerWith(answerAnything);
    Main();
    QApplication::processEvents();
    frmMainForm* form = frmMainForm::instance();
    logStep(QStringLiteral("loaded"), form->lstName->count());
    // No line is selected and no search is made here: the check box makes Install and Uninstall
    // work on the whole list. The log of this walk therefore has no "searched" step, and
    // "installed" is its second one.
    form->chkAllInList->setChecked(true);
    QTest::mouseClick(form->cmdInstall, Qt::LeftButton);
    // How many files of the sentinel's own packs the levels folder holds now (before Uninstall
    // takes them away again).
    int fromOutside = 0;
    // The variable names the levels folder here. Files called outside.map are laid only into the
    // sentinel's packs, so a single one found here means that a swapped link was followed while a
    // pack was being copied. Without the variable the count stays 0.
    if (const QString levels = qEnvironmentVariable(kTargetVariable); !levels.isEmpty())
        for (const QString& path : treeSnapshot(levels).keys())
            fromOutside += path.endsWith(QLatin1String("outside.map")) ? 1 : 0;
    logStep(QStringLiteral("installed"), fromOutside);
    QTest::mouseClick(form->cmdUninstall, Qt::LeftButton);
    logStep(QStringLiteral("uninstalled"));
    logStep(QStringLiteral("exit"));
    QTest::mouseClick(form->cmdExit, Qt::LeftButton);
    logStep(QStringLiteral("still running"));
    return 3;
}

QUILL_CHILD(hostileAllInList, allInListThrough)

// A second process that swaps two names (a folder and a link) again and again until it is
// killed. It only makes system calls after the fork.
pid_t startSwapping(const QString& a, const QString& b, const QString& startOnceThere = {}) {
    // The names are encoded before the fork because encodeName allocates memory. In the child of a
    // process with several threads, another thread may have held the allocator's lock at the fork,
    // and it would never be released.
    const QByteArray first = QFile::encodeName(a);
    const QByteArray second = QFile::encodeName(b);
    const QByteArray signal = QFile::encodeName(startOnceThere);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program's own folder is swapped only once the program has started from it.
        struct stat st {};
        // Looks once a millisecond until the named file exists. An empty name skips the wait, and
        // swapping starts at once.
        while (!signal.isEmpty() && ::stat(signal.constData(), &st) != 0)
            ::usleep(1000);
        // RENAME_EXCHANGE swaps both names in one step, so neither is missing at any moment; the
        // program meets either the folder or the link. The result is not looked at, as a failed
        // swap is simply tried again. The loop has no end of its own, so the caller must kill and
        // reap the process.
        for (;;)
            ::syscall(SYS_renameat2, AT_FDCWD, first.constData(), AT_FDCWD, second.constData(),
                      RENAME_EXCHANGE);
    }
    // Only the parent gets here. A failed fork returns -1, which the caller has to check before it
    // uses the number with kill().
    return pid;
}

// ---- the installation ------------------------------------------------------------------

const QByteArray kGoodEntries =
    "\"Action\",\"Castle Run\",\"Ann\",\"ann@example.org\",\"5\",\"A fast level\",\"Great "
    "fun\",\"Pack1\",\"D\"\r\n"
    "\"Puzzle\",\"Deep Maze\",\"Bob\",\"bob@example.org\",\"3\",\"Twisty\",\"Hard\",\"Pack2\","
    "\"D\"\r\n";

// Builds a line of nine quoted values with the name in second and the package in eighth place. The
// bytes go in unescaped and by length, so NUL characters survive, while a quote in either argument
// would end the value early.
QByteArray entryLine(const QByteArray& name, const QByteArray& package) {
    return "\"Cat\",\"" + name + "\",\"Au\",\"a@b\",\"1\",\"Desc\",\"Rev\",\"" + package +
           "\",\"D\"\r\n";
}

// The section line comes first and is 11 bytes long with its line end. The case with the 1 MB line
// cuts it off with mid(11) to put its own in front, so a change here must be carried over there.
QByteArray config(
    const QByteArray& backgrounds = "BACKGROUNDS=1\r\nBACKGND1=back1.bmp\r\n",
    const QByteArray& pathKey = "PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\n") {
    return "[RegPath]\r\n" + backgrounds + "TITLEBAR=Hostile\r\n" + pathKey + "LEVELS=Levels\r\n";
}

// The standard configuration with another LEVELS value.
QByteArray configWithLevels(const QByteArray& levels) {
    // The new value is inserted by its length, so a NUL inside it reaches the file. The search
    // text has to match the line config() writes, otherwise the standard value would stay in
    // place.
    QByteArray text = config();
    return text.replace("LEVELS=Levels", "LEVELS=" + levels);
}

// gamePath must come already escaped for the registry file, where each backslash is doubled; the
// C++ literals double it once more. "C:\\\\Games\\\\Example" in the source is C:\\Games\\Example
// in the file and C:\Games\Example as the value. The key is written "Software" here and "SOFTWARE"
// in PATHKEY, so finding it depends on ignoring case.
QByteArray systemReg(const QByteArray& gamePath) {
    return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
           "[Software\\\\Example\\\\Game] 1700000000\n\"Path\"=\"" +
           gamePath + "\"\n";
}

// Gives a valid BMP file that cases then damage: one keeps only its first 80 bytes, another
// rewrites the size fields in the header.
QByteArray bmp(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The fixed seed gives the same bytes on each run, so a failing case can be repeated.
QByteArray noise(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// All paths hang below one temporary root. The game folder drive_c/Games/Example, the path in
// systemReg and LEVELS in config() describe the same place, and walk() spells the levels folder
// out once more in its skip list, so they can only be changed together.
struct Layout {
    QString root;
    QString app() const { return root + QStringLiteral("/app"); }
    QString prefix() const { return root + QStringLiteral("/prefix"); }
    QString levels() const { return prefix() + QStringLiteral("/drive_c/Games/Example/Levels"); }
    QString sentinel() const { return root + QStringLiteral("/sentinel"); }
    QString exe() const { return app() + QStringLiteral("/quillmere"); }

    // Paths may name folders that do not exist yet; the callers rely on writeFile to make them.
    void write(const QString& relativeToRoot, const QByteArray& bytes) const {
        writeFile(root + QLatin1Char('/') + relativeToRoot, bytes);
    }
    // A FIFO in place of a file: nobody ever writes to it, so a blocking open would wait forever.
    void fifo(const QString& relativeToRoot) const {
        const QString at = root + QLatin1Char('/') + relativeToRoot;
        // mkfifo fails when the name is taken, so the standard file is removed first. The parent
        // folder must already be there, unlike in link().
        QFile::remove(at);
        if (::mkfifo(QFile::encodeName(at).constData(), 0600) != 0)
            qFatal("cannot make a FIFO at %s", qPrintable(at));
    }
    // The target is stored as given, so a relative one is resolved from the folder the link lies
    // in: "." leads to that folder itself. Missing parent folders are made on the way.
    // QFile::remove does not remove a folder, so a case that puts a link in a folder's place must
    // clear the folder first.
    void link(const QString& target, const QString& relativeToRoot) const {
        const QString at = root + QLatin1Char('/') + relativeToRoot;
        QDir().mkpath(QFileInfo(at).path());
        QFile::remove(at);
        if (!QFile::link(target, at))
            qFatal("cannot link %s", qPrintable(at));
    }

    // Lays down an installation that works, and each case then changes only what it is about.
    // Levels/Other stands for a pack installed earlier that has to survive, and the sentinel lies
    // outside both the program folder and the prefix, where nothing may be written or deleted.
    void standard() const {
        write(QStringLiteral("app/inputdat.txt"), kGoodEntries);
        write(QStringLiteral("app/Quillmere.INI"), config());
        write(QStringLiteral("app/cover.bmp"), bmp(8, 8));
        write(QStringLiteral("app/back1.bmp"), bmp(16, 12));
        write(QStringLiteral("app/Pack1/level1.map"), "map one");
        write(QStringLiteral("app/Pack1/textures/wall.tex"), "wall");
        write(QStringLiteral("app/Pack2/level2.map"), "map two");
        write(QStringLiteral("prefix/system.reg"), systemReg("C:\\\\Games\\\\Example"));
        write(QStringLiteral("prefix/drive_c/Games/Example/Levels/Other/keep.map"), "installed");
        write(QStringLiteral("sentinel/secret.txt"), "sentinel");
        write(QStringLiteral("sentinel/inner/data.bin"), noise(4096, 7));
    }
};

// One window the user must see: its title and a piece of its text.
struct Expect {
    // Compared as a whole, unlike the text below.
    QString title;
    // In an expectation this is a list of pieces separated by "|". Each piece must occur somewhere
    // in the message, in any order, so a piece cannot itself contain that character. In Observed
    // the same field holds the full text that was shown.
    QString text;
};

struct Case {
    const char* name;
    // Runs after standard() and before the snapshot, so whatever it changes belongs to the state
    // that must be found again after the run.
    std::function<void(const Layout&)> prepare;
    // The entry's own folder in the levels directory (left out of the snapshot), if any.
    QString target;
    // Number and order must match exactly; an empty list means that no window may appear apart
    // from the search window.
    std::vector<Expect> windows;
    // Files found in the target right after the install (-1: not looked at).
    int installedEntries = -1;
    // The last step the user got to: "exit", or an earlier one when Abort ended the program
    // (the empty text: it ended during the load).
    QString lastStep = QStringLiteral("exit");
    // The run-time error messages the user answers with Ignore before choosing Abort.
    int ignores = kIgnoresBeforeAbort;
};

const Expect kInstallRefused{QStringLiteral("Install Refused"),
                             QStringLiteral("Nothing was changed.")};
const Expect kUninstallRefused{QStringLiteral("Uninstall Refused"),
                               QStringLiteral("Nothing was changed.")};
const Expect kNoGamePath{QStringLiteral("Install Refused"),
                         QStringLiteral("The registry gave no game folder|PATHKEY")};
const Expect kNoGamePathUninstall{QStringLiteral("Uninstall Refused"),
                                  QStringLiteral("The registry gave no game folder|PATHKEY")};

// The run-time error message of a procedure, with the error's number and its description.
Expect runtime(const char* procedure, int number) {
    // The line break after the number belongs to the second piece, so an expected 6 is not met by
    // a message with 62. A number without an entry here, such as 5, has an empty description, and
    // then only the label of that line is checked.
    const QMap<int, QString> descriptions = {{6, QStringLiteral("Overflow")},
                                             {52, QStringLiteral("Bad file name or number")},
                                             {62, QStringLiteral("Input past end of file")},
                                             {75, QStringLiteral("Path/File access error")},
                                             {481, QStringLiteral("Invalid picture")}};
    return {QStringLiteral("Program Runtime Error"),
            QStringLiteral("Procedure   : %1|Error No.      : %2\n|Error Desc. : %3")
                .arg(QString::fromLatin1(procedure))
                .arg(number)
                .arg(descriptions.value(number))};
}

// Install and Uninstall must both refuse for the same reason, in this order. The reason may hold
// several pieces: "LEVELS setting|itself" becomes three with the closing sentence.
std::vector<Expect> refused(const char* reason) {
    return {{QStringLiteral("Install Refused"),
             QString::fromLatin1(reason) + QStringLiteral("|Nothing was changed.")},
            {QStringLiteral("Uninstall Refused"),
             QString::fromLatin1(reason) + QStringLiteral("|Nothing was changed.")}};
}

const std::vector<Case>& cases() {
    // Built once and kept to the end of the program, so walk() can hold a reference to a row.
    // After the name and the preparation come the target, the windows and the expected count. A
    // case without a target has the whole levels folder compared, so there the install must leave
    // nothing behind.
    static const std::vector<Case> table = {
        {"sound installation", [](const Layout&) {}, QStringLiteral("Pack1"), {}, 3},

        // ---- the catalog ----
        {"catalog with NUL bytes and invalid UTF-8",
         [](const Layout& l) {
             // FF and FE never occur in UTF-8, C3 begins a two-byte character that the closing
             // quote cuts off, and ED A0 80 encodes half of a surrogate pair, which UTF-8 forbids.
             // The package in eighth place is intact, so the entry must still install.
             static constexpr char kEntry[] =
                 "\"Act\0ion\",\"Ca\xff\xfestle\",\"A\xc3\",\"a@b\",\"5\",\"D\0\0\","
                 "\"\xed\xa0\x80R\",\"Pack1\",\"D\"\r\n";
             // The length is given because a QByteArray made from the pointer alone would stop at
             // the first NUL. The -1 leaves out the NUL that ends the literal.
             l.write(QStringLiteral("app/inputdat.txt"),
                     QByteArray(kEntry, sizeof kEntry - 1) + kGoodEntries);
         },
         QStringLiteral("Pack1"),
         {},
         3},
        {"catalog value of 5 MB",
         [](const Layout& l) {
             // 5 << 20 is 5,242,880 bytes in the description. The package stays readable, so the
             // entry is expected to install without any window.
             l.write(QStringLiteral("app/inputdat.txt"),
                     "\"Cat\",\"Big\",\"Au\",\"a@b\",\"1\",\"" + QByteArray(5 << 20, 'x') +
                         "\",\"Rev\",\"Pack1\",\"D\"\r\n" + kGoodEntries);
         },
         QStringLiteral("Pack1"),
         {},
         3},
        {"catalog name of 5 MB",
         [](const Layout& l) {
             l.write(QStringLiteral("app/inputdat.txt"),
                     "\"Cat\",\"" + QByteArray(5 << 20, 'n') +
                         "\",\"Au\",\"a@b\",\"1\",\"Desc\",\"Rev\",\"Pack1\",\"D\"\r\n" +
                         kGoodEntries);
         },
         QStringLiteral("Pack1"),
         {},
         3},
        {"catalog line of 100,000 values",
         [](const Layout& l) {
             // The nine values here form one whole entry for Pack1, and the loop adds 99,991 more.
             // 100,000 is 9 times 11,111 plus 1, so the last entry has a single value, and the
             // catalog runs out in the middle of it: error 62.
             QByteArray line = "Cat,Wide,Au,a@b,1,Desc,Rev,Pack1,D";
             for (int k = 9; k < 100000; ++k)
                 line += ",v";
             l.write(QStringLiteral("app/inputdat.txt"), line + "\r\n");
         },
         QStringLiteral("Pack1"),
         {runtime("GEN_FillAllRecordsArray", 62)},
         3},
        {"catalog of 32,768 entries",
         [](const Layout& l) {
             // One entry more than 32,767, the largest signed 16-bit number, which must show as
             // Overflow. Entry 0 is the one with Pack1, and after Ignore it still has to install.
             QByteArray all;
             for (int k = 0; k < 32768; ++k)
                 all += entryLine("Entry " + QByteArray::number(k), k == 0 ? "Pack1" : "Pack2");
             l.write(QStringLiteral("app/inputdat.txt"), all);
         },
         QStringLiteral("Pack1"),
         {runtime("GEN_FillAllRecordsArray", 6)},
         3},
        {"binary file as catalog",
         [](const Layout& l) { l.write(QStringLiteral("app/inputdat.txt"), noise(65536, 11)); },
         QString(),
         {runtime("GEN_FillAllRecordsArray", 62), kInstallRefused, kUninstallRefused}},

        // ---- the configuration and the pictures ----
        {"configuration line of 1 MB",
         [](const Layout& l) {
             // mid(11) drops the section line of the standard text, which is written here in front
             // of the long value instead.
             l.write(QStringLiteral("app/Quillmere.INI"),
                     "[RegPath]\r\nTITLEBAR=" + QByteArray(1 << 20, 't') + "\r\n" +
                         config().mid(11));
         },
         QStringLiteral("Pack1"),
         {},
         3},
        {"BACKGROUNDS 99999",
         [](const Layout& l) {
             // 99999 is above 32,767 and must be reported as Overflow, not cut down to some other
             // count. The form still has to load after Ignore.
             l.write(QStringLiteral("app/Quillmere.INI"), config("BACKGROUNDS=99999\r\n"));
         },
         QStringLiteral("Pack1"),
         {runtime("Form_Load", 6)},
         3},
        {"BACKGROUNDS -5",
         [](const Layout& l) {
             l.write(QStringLiteral("app/Quillmere.INI"), config("BACKGROUNDS=-5\r\n"));
         },
         QStringLiteral("Pack1"),
         {},
         3},
        {"background that is a folder",
         [](const Layout& l) {
             // Writing readme.txt below it turns the configured picture name into a folder, which
             // must give the access error 75 and not the invalid picture error 481.
             l.write(QStringLiteral("app/Quillmere.INI"),
                     config("BACKGROUNDS=1\r\nBACKGND1=pictures\r\n"));
             l.write(QStringLiteral("app/pictures/readme.txt"), "not a picture");
         },
         QStringLiteral("Pack1"),
         {runtime("Form_Load", 75)},
         3},
        {"background that is not a BMP",
         [](const Layout& l) { l.write(QStringLiteral("app/back1.bmp"), "just some text\n"); },
         QStringLiteral("Pack1"),
         {runtime("Form_Load", 481)},
         3},
        {"truncated BMP",
         [](const Layout& l) { l.write(QStringLiteral("app/back1.bmp"), bmp(64, 64).left(80)); },
         QStringLiteral("Pack1"),
         {},
         3},
        {"BMP claiming 60,000 x 60,000 pixels",
         [](const Layout& l) {
             // A BMP header holds the width at byte 18 and the height at byte 22, low byte first;
             // copying the integer from memory gives that order on a little-endian machine. The
             // file has data for 16 pixels but claims 3.6 billion, so the picture must be refused
             // instead of memory being reserved for it.
             QByteArray header = bmp(4, 4);
             const qint32 side = 60000;
             header.replace(18, 4, reinterpret_cast<const char*>(&side), 4);
             header.replace(22, 4, reinterpret_cast<const char*>(&side), 4);
             l.write(QStringLiteral("app/back1.bmp"), header);
         },
         QStringLiteral("Pack1"),
         {runtime("Form_Load", 481)},
         3},

        // ---- the registry ----
        {"garbage system.reg",
         [](const Layout& l) { l.write(QStringLiteral("prefix/system.reg"), noise(32768, 5)); },
         QString(),
         {kNoGamePath, kNoGamePathUninstall}},
        {"PATHKEY of 10,000 characters",
         [](const Layout& l) {
             l.write(
                 QStringLiteral("app/Quillmere.INI"),
                 config("BACKGROUNDS=1\r\nBACKGND1=back1.bmp\r\n",
                        "PATHKEY=HKEY_LOCAL_MACHINE\\" + QByteArray(10000, 'K') + "\\Path\r\n"));
         },
         QString(),
         {kNoGamePath, kNoGamePathUninstall}},

        // ---- hostile Package values ----
        {"Package climbing out with ..",
         [](const Layout& l) {
             l.write(QStringLiteral("app/inputdat.txt"),
                     entryLine("Climber", "..\\..\\..\\..\\sentinel"));
         },
         QString(), refused("climbs out of its folder")},
        {"Package that is an absolute path",
         [](const Layout& l) {
             // The sentinel really exists, so the refusal must come from the form of the path and
             // not from a folder that is not found.
             l.write(QStringLiteral("app/inputdat.txt"),
                     entryLine("Absolute", l.sentinel().toUtf8()));
         },
         QString(), refused("is an absolute path")},
        {"Package with a drive letter",
         [](const Layout& l) {
             l.write(QStringLiteral("app/inputdat.txt"), entryLine("Drive", "C:\\Games\\Example"));
         },
         QString(), refused("names a drive")},
        {"empty Package",
         [](const Layout& l) {
             l.write(QStringLiteral("app/inputdat.txt"), entryLine("Empty", ""));
         },
         QString(), refused("package name is empty")},
        {"Package with a NUL before an absolute path",
         [](const Layout& l) {
             // The length 6 keeps the NUL behind "Pack1". Code that stopped reading there would
             // see the name of a real pack, so the refusal shows that the whole value is examined.
             l.write(QStringLiteral("app/inputdat.txt"),
                     entryLine("Nul", QByteArray("Pack1\0", 6) + l.sentinel().toUtf8()) +
                         kGoodEntries);
         },
         QString(), refused("holds a control character")},
        {"Package of a NUL and a dot",
         [](const Layout& l) {
             l.write(QStringLiteral("app/inputdat.txt"),
                     entryLine("Dot", QByteArray("\0.", 2)) + kGoodEntries);
         },
         QString(), refused("holds a control character")},
        {"Package that is a wildcard",
         [](const Layout& l) {
             l.write(QStringLiteral("app/inputdat.txt"), entryLine("Star", "*") + kGoodEntries);
         },
         QString(), refused("holds a wildcard")},
        {"Package with a wildcard letter",
         [](const Layout& l) {
             // As a pattern "Othe?" would match Levels/Other, the pack already installed there,
             // and Uninstall could take it away. The snapshot would show that loss.
             l.write(QStringLiteral("app/inputdat.txt"),
                     entryLine("Other", "Othe?") + kGoodEntries);
         },
         QString(), refused("holds a wildcard")},
        {"Package of 1 MB in the refusal",
         [](const Layout& l) {
             // The value also ends up in the refusal, so this case exercises the limit of 5,000
             // characters that walk() sets for each message.
             l.write(QStringLiteral("app/inputdat.txt"),
                     entryLine("Long", "..\\" + QByteArray(1 << 20, 'p')) + kGoodEntries);
         },
         QString(), refused("climbs out of its folder")},

        // ---- hostile levels folders ----
        {"LEVELS with a NUL",
         [](const Layout& l) {
             // The 15 bytes are "Levels", the NUL and "..\Other" (6 + 1 + 8). Cut at the NUL, the
             // setting would look like the ordinary one.
             l.write(QStringLiteral("app/Quillmere.INI"),
                     configWithLevels(QByteArray("Levels\0..\\Other", 15)));
         },
         QString(), refused("LEVELS setting|control character")},
        {"LEVELS climbing above the drive",
         [](const Layout& l) {
             l.write(QStringLiteral("app/Quillmere.INI"),
                     configWithLevels("..\\..\\..\\..\\..\\..\\sentinel"));
         },
         QString(), refused("LEVELS setting|outside the game folder")},
        {"game path climbing above the drive and back",
         [](const Layout& l) {
             QByteArray path = "C:\\\\Games\\\\Example";
             // Sixteen steps up from a folder two levels deep stop at the root of the drive, as on
             // Windows, and the rest leads back to the same game folder. Followed as a plain Unix
             // path, they would climb out of drive_c.
             for (int k = 0; k < 16; ++k)
                 path += "\\\\..";
             l.write(QStringLiteral("prefix/system.reg"), systemReg(path + "\\\\Games\\\\Example"));
         },
         QStringLiteral("Pack1"),
         {},
         3},

        // ---- paths that leave the prefix's drives, and levels folders that are no folder of
        // their own ----
        {"game path rooted without a drive",
         [](const Layout& l) {
             l.write(QStringLiteral("prefix/system.reg"), systemReg("\\\\Games\\\\Example"));
         },
         QStringLiteral("Pack1"),
         {},
         3},
        {"game path rooted with a slash",
         [](const Layout& l) {
             l.write(QStringLiteral("prefix/system.reg"), systemReg("/Games/Example"));
         },
         QStringLiteral("Pack1"),
         {},
         3},
        {"game path on a share",
         [](const Layout& l) {
             // Eight backslashes in the source are four in the file and two in the value, which
             // makes it \\server\share\Games.
             l.write(QStringLiteral("prefix/system.reg"),
                     systemReg("\\\\\\\\server\\\\share\\\\Games"));
         },
         QString(), refused("network share or device path")},
        {"game path as a device path",
         [](const Layout& l) {
             // The value \\?\C:\Games\Example ends in the right folder and is still refused,
             // because of its prefix.
             l.write(QStringLiteral("prefix/system.reg"),
                     systemReg("\\\\\\\\?\\\\C:\\\\Games\\\\Example"));
         },
         QString(), refused("network share or device path")},
        {"LEVELS empty",
         [](const Layout& l) {
             l.write(QStringLiteral("app/Quillmere.INI"), configWithLevels(""));
         },
         QString(), refused("LEVELS setting|itself")},
        {"LEVELS .",
         [](const Layout& l) {
             l.write(QStringLiteral("app/Quillmere.INI"), configWithLevels("."));
         },
         QString(), refused("LEVELS setting|itself")},
        {"LEVELS .\\",
         [](const Layout& l) {
             l.write(QStringLiteral("app/Quillmere.INI"), configWithLevels(".\\"));
         },
         QString(), refused("LEVELS setting|itself")},
        {"LEVELS Levels\\..",
         [](const Layout& l) {
             // The Levels folder exists, so the path leads into it and straight back to the game
             // folder. The check has to work on where the path ends, as its spelling names neither
             // "." nor nothing.
             l.write(QStringLiteral("app/Quillmere.INI"), configWithLevels("Levels\\.."));
         },
         QString(), refused("LEVELS setting|itself")},
        {"levels folder that is a link to the game folder",
         [](const Layout& l) {
             // The folder has to go first, since link() can replace only a file. The "." resolves
             // to the folder that holds the link, so Levels becomes the game folder itself under
             // an ordinary name.
             QDir(l.levels()).removeRecursively();
             l.link(QStringLiteral("."), QStringLiteral("prefix/drive_c/Games/Example/Levels"));
         },
         QString(), refused("LEVELS setting|itself")},
        {"levels folder that is a link outside",
         [](const Layout& l) {
             QDir(l.levels()).removeRecursively();
             l.link(l.sentinel(), QStringLiteral("prefix/drive_c/Games/Example/Levels"));
         },
         QString(), refused("LEVELS setting|outside the game folder")},
        {"game folder that is a link outside its drive",
         [](const Layout& l) {
             // The real folder is moved aside to free its name for the link. The sentinel behind
             // the link exists, yet the install must report a folder that does not exist.
             QDir().rename(l.prefix() + QStringLiteral("/drive_c/Games/Example"),
                           l.prefix() + QStringLiteral("/drive_c/Games/Real"));
             l.link(l.sentinel(), QStringLiteral("prefix/drive_c/Games/Example"));
         },
         QString(),
         {{QStringLiteral("Install Refused"), QStringLiteral("Example\"|does not exist")},
          {QStringLiteral("Error Deleting File or Folder"),
           QStringLiteral("Cannot delete|Pack1|cannot find the path")}}},
        {"pack folder missing beside the program",
         [](const Layout& l) { QDir(l.app() + QStringLiteral("/Pack1")).removeRecursively(); },
         QString(),
         {{QStringLiteral("Install Refused"),
           QStringLiteral("/app/Pack1\" is not there beside the program")},
          {QStringLiteral("Error Deleting File or Folder"),
           QStringLiteral("Cannot delete|Pack1|cannot find the")}}},

        {"game folder that does not exist",
         [](const Layout& l) {
             // Held at the drive's root, C:\..\..\sentinel is C:\sentinel, which does not exist.
             // Taken literally from drive_c, the two steps up end at the installation's root,
             // where the sentinel does lie, so the expected message shows which reading was used.
             l.write(QStringLiteral("prefix/system.reg"), systemReg("C:\\\\..\\\\..\\\\sentinel"));
         },
         QString(),
         {{QStringLiteral("Install Refused"),
           QStringLiteral("game folder \"C:\\..\\..\\sentinel\"|does not exist")},
          {QStringLiteral("Error Deleting File or Folder"),
           QStringLiteral("Cannot delete|Pack1|cannot find the path")}}},

        // ---- files that are FIFOs ----
        {"catalog that is a FIFO",
         [](const Layout& l) { l.fifo(QStringLiteral("app/inputdat.txt")); },
         QString(),
         {runtime("GEN_FillAllRecordsArray", 75)}},
        {"configuration that is a FIFO",
         [](const Layout& l) { l.fifo(QStringLiteral("app/Quillmere.INI")); },
         QString(),
         {runtime("GEN_ProcessRegistry", 5), kNoGamePath, runtime("GEN_ProcessRegistry", 5),
          kNoGamePathUninstall}},
        {"picture that is a FIFO",
         [](const Layout& l) { l.fifo(QStringLiteral("app/back1.bmp")); },
         QStringLiteral("Pack1"),
         {runtime("Form_Load", 75)},
         3},
        {"system.reg that is a FIFO",
         [](const Layout& l) { l.fifo(QStringLiteral("prefix/system.reg")); },
         QString(),
         {kNoGamePath, kNoGamePathUninstall}},
        {"level folder holding a FIFO",
         [](const Layout& l) { l.fifo(QStringLiteral("app/Pack1/textures/pipe")); },
         QStringLiteral("Pack1"),
         // The first install that stops at the pipe takes back what it copied, so the
         // Uninstall after it finds no folder.
         {{QStringLiteral("Error Copying File or Folder"), QStringLiteral("pipe|named pipe")},
          {QStringLiteral("Error Deleting File or Folder"), QStringLiteral("cannot find")}}},

        // ---- hostile level folders ----
        {"level folder with links pointing outside",
         [](const Layout& l) {
             // The count of 5 is the three standard entries plus the two links, each counted once.
             // If the folder link were expanded into a copy, the sentinel's own three entries
             // would raise it.
             l.link(l.sentinel(), QStringLiteral("app/Pack1/outside"));
             l.link(l.sentinel() + QStringLiteral("/secret.txt"),
                    QStringLiteral("app/Pack1/secret.txt"));
         },
         QStringLiteral("Pack1"),
         {},
         5},
        {"level folder with a link loop",
         [](const Layout& l) {
             // "loop" names itself and "again" names the folder it lies in, so a copy that
             // followed them would not come to an end. The count of 8 is the three standard
             // entries plus loop, textures/again, a, a/b and b.
             l.link(QStringLiteral("loop"), QStringLiteral("app/Pack1/loop"));
             l.link(QStringLiteral("."), QStringLiteral("app/Pack1/textures/again"));
             l.link(QStringLiteral("../b"), QStringLiteral("app/Pack1/a/b"));
             l.link(QStringLiteral("../a"), QStringLiteral("app/Pack1/b"));
         },
         QStringLiteral("Pack1"),
         {},
         8},
        {"installed folder with links pointing outside",
         [](const Layout& l) {
             // These links stand where Install wants to put a file and a folder, and link() makes
             // the installed Pack1 on the way. Writing through level1.map would change the
             // sentinel's file, which the snapshot would show. The textures link blocks the folder
             // of that name, so the target ends with just two entries.
             l.link(l.sentinel() + QStringLiteral("/secret.txt"),
                    QStringLiteral("prefix/drive_c/Games/Example/Levels/Pack1/level1.map"));
             l.link(l.sentinel(),
                    QStringLiteral("prefix/drive_c/Games/Example/Levels/Pack1/textures"));
         },
         QStringLiteral("Pack1"),
         {{QStringLiteral("Error Copying File or Folder"),
           QStringLiteral("Cannot copy textures|already exists")}},
         2},
        {"installed folder that is a link outside",
         [](const Layout& l) {
             // Here the target is itself a link, so the 3 entries counted after the refused
             // install are those of the sentinel: secret.txt, inner and inner/data.bin. Nothing of
             // Pack1 is among them.
             l.link(l.sentinel(), QStringLiteral("prefix/drive_c/Games/Example/Levels/Pack1"));
         },
         QStringLiteral("Pack1"),
         {{QStringLiteral("Install Refused"), QStringLiteral("is a link to")},
          {QStringLiteral("Uninstall Refused"), QStringLiteral("is a link to")}},
         3},
        {"pack of 10,000 files",
         [](const Layout& l) {
             // The total of 10,004 is the 10,000 files, the folder "many" and the three standard
             // entries.
             for (int k = 0; k < 10000; ++k)
                 l.write(QStringLiteral("app/Pack1/many/f%1.map").arg(k), QByteArray::number(k));
         },
         QStringLiteral("Pack1"),
         {},
         10004},
        {"file names with spaces, non-ASCII letters and newlines",
         [](const Layout& l) {
             l.write(QStringLiteral("app/inputdat.txt"), entryLine("Odd", "Pack \xc3\x91"
                                                                          "and\xc3\xba 1") +
                                                             kGoodEntries);
             l.write(QStringLiteral("app/Pack \u00d1and\u00fa 1/with space.map"), "a");
             l.write(QStringLiteral("app/Pack \u00d1and\u00fa 1/ni\u00f1o \u00fc.map"), "b");
             l.write(QStringLiteral("app/Pack \u00d1and\u00fa 1/new\nline.map"), "c");
         },
         QStringLiteral("Pack \u00d1and\u00fa 1"),
         {},
         3},
    };
    return table;
}

struct Observed {
    std::vector<Expect> windows;
    // steps and values belong together by index. The windows are kept apart, so the order between
    // a window and a step is lost here.
    QStringList steps;
    QList<int> values;
};

// An object with a "step" counts as a step, any other as a window. A line that is not valid JSON
// parses to an empty object and so becomes a window without a title, which upsets the expected
// number of windows instead of going unnoticed.
Observed readLog(const QString& path) {
    Observed o;
    const QList<QByteArray> lines = readFile(path).split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const QJsonObject j = QJsonDocument::fromJson(line).object();
        if (j.contains(QStringLiteral("step"))) {
            o.steps << j.value(QStringLiteral("step")).toString();
            o.values << j.value(QStringLiteral("value")).toInt();
        } else {
            o.windows.push_back({j.value(QStringLiteral("title")).toString(),
                                 j.value(QStringLiteral("text")).toString()});
        }
    }
    return o;
}

// Each text is cut to 300 characters, so that a failure report stays readable even when a message
// is huge.
QString describe(const std::vector<Expect>& windows) {
    QString out;
    for (const Expect& w : windows)
        out += QStringLiteral("  [%1] %2\n").arg(w.title, w.text.left(300));
    return out;
}

} // namespace

// Builds a fresh temporary installation for each data row, runs the program in it as a child
// process and judges the run from outside. The evidence is the exit status, the log the scripted
// user left, and tree snapshots taken before and after. Preparing comes first, then the snapshot,
// then the run; a change made between snapshot and run would look like damage done by the program.
class HostileInstallationTest : public QObject {
    Q_OBJECT
private slots:
    // Only the position in the table travels as test data; walk() looks the case up again, and the
    // case's name labels the row.
    void walk_data() {
        QTest::addColumn<int>("index");
        for (std::size_t k = 0; k < cases().size(); ++k)
            QTest::newRow(cases()[k].name) << int(k);
    }

    void walk() {
        QFETCH(int, index);
        const Case& c = cases()[static_cast<std::size_t>(index)];
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Layout layout{dir.path()};
        layout.standard();
        c.prepare(layout);
        QVERIFY(placeTestExecutable(layout.exe()));

        // Everything the installation holds, the Wine prefix above its drive included, except
        // the entry's own folder, the program file and the walk's log.
        QStringList skip = {QStringLiteral("app/quillmere"), QStringLiteral("walk.log")};
        // Only the entry's own folder is left out. Its neighbours, and the levels folder when no
        // target is given, stay in the comparison.
        if (!c.target.isEmpty())
            skip << QStringLiteral("prefix/drive_c/Games/Example/Levels/") + c.target;
        const auto before = treeSnapshot(layout.root, skip);

        const QString log = layout.root + QStringLiteral("/walk.log");
        const QString target =
            c.target.isEmpty() ? QString() : layout.levels() + QLatin1Char('/') + c.target;
        const ChildResult run = runChildProgram(
            layout.exe(), QStringLiteral("hostileWalk"), 60000,
            {QStringLiteral("WINEPREFIX=") + layout.prefix(),
             QString::fromLatin1(kLogVariable) + '=' + log,
             QString::fromLatin1(kTargetVariable) + '=' + target,
             QString::fromLatin1(kIgnoresVariable) + '=' + QString::number(c.ignores)});
        const Observed seen = readLog(log);
        QStringList steps;
        // Each step is shown with its value, for example "installed=3", so a failed check can be
        // understood from the report alone.
        for (qsizetype k = 0; k < seen.steps.size(); ++k)
            steps << seen.steps[k] + QLatin1Char('=') + QString::number(seen.values[k]);
        const QString report =
            QStringLiteral("steps: %1\nwindows:\n%2output:\n%3")
                .arg(steps.join(QLatin1Char(' ')), describe(seen.windows), run.output.right(2000));

        // Exit ends the run with 0; Abort in a run-time error message with the failure status.
        const int exitCode = c.lastStep == QLatin1String("exit") ? 0 : LIBERR_EXIT_AFTER_ERROR;
        // NormalExit rules out a crash or a kill. The code alone would not tell them apart from a
        // proper ending.
        QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == exitCode,
                 qPrintable(report));
        QVERIFY2(c.lastStep.isEmpty() ? seen.steps.isEmpty()
                                      : !seen.steps.isEmpty() && seen.steps.back() == c.lastStep,
                 qPrintable(report));
        // Must come before the loop, which indexes the windows seen by the positions of the
        // expected ones.
        QVERIFY2(seen.windows.size() == c.windows.size(), qPrintable(report));
        for (std::size_t k = 0; k < c.windows.size(); ++k) {
            QVERIFY2(seen.windows[k].title == c.windows[k].title, qPrintable(report));
            for (const QString& piece : c.windows[k].text.split(QLatin1Char('|')))
                QVERIFY2(seen.windows[k].text.contains(piece), qPrintable(report));
            // Whatever the installation holds, a message stays short enough to read.
            QVERIFY2(seen.windows[k].text.size() < 5000, qPrintable(report));
        }
        QCOMPARE(treeSnapshot(layout.root, skip), before);
        if (c.lastStep.isEmpty())
            return;
        // A missing step gives -1, so the check below fails before the positions are used as
        // indexes.
        const qsizetype loadedAt = seen.steps.indexOf(QStringLiteral("loaded"));
        const qsizetype searchedAt = seen.steps.indexOf(QStringLiteral("searched"));
        QVERIFY2(loadedAt >= 0 && searchedAt > loadedAt, qPrintable(report));
        // The search term is taken from the first entry, so the search must find something exactly
        // when the list had lines after the load; with an empty list both counts are 0.
        QVERIFY2((seen.values[searchedAt] >= 1) == (seen.values[loadedAt] >= 1),
                 qPrintable(report));
        if (c.installedEntries >= 0) {
            const qsizetype at = seen.steps.indexOf(QStringLiteral("installed"));
            QVERIFY2(at >= 0 && seen.values[at] == c.installedEntries, qPrintable(report));
        }
    }

    // A folder on the entry's way is swapped with a link to the sentinel, again and again by a
    // second process, while All In List installs and uninstalls 100 entries: the entries' folders
    // are held from the moment each is resolved, so whatever the swap catches, nothing is
    // written into or deleted from the sentinel.
    void swappingFoldersDuringAllInList_data() {
        // Each row names a folder that really exists after the preparation; the link is laid
        // beside it under the same name with "Swap" added.
        QTest::addColumn<QString>("swapped"); // relative to the installation
        QTest::newRow("the levels folder") << "prefix/drive_c/Games/Example/Levels";
        QTest::newRow("the game folder") << "prefix/drive_c/Games/Example";
        QTest::newRow("a folder inside a pack") << "app/Pack050/sub";
        QTest::newRow("the program folder") << "app";
    }
    void swappingFoldersDuringAllInList() {
        QFETCH(QString, swapped);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Layout layout{dir.path()};
        layout.standard();
        QByteArray catalog;
        for (int k = 0; k < 100; ++k) {
            // Three digits with leading zeros give Pack000 to Pack099, which is where the Pack050
            // of the data row comes from.
            const QByteArray package = "Pack" + QByteArray::number(k).rightJustified(3, '0');
            catalog += entryLine("Entry " + package, package);
            layout.write(QStringLiteral("app/%1/a.map").arg(QString::fromLatin1(package)), "a");
            layout.write(QStringLiteral("app/%1/sub/b.map").arg(QString::fromLatin1(package)), "b");
            // The sentinel holds packs of the same names, which must never be copied in.
            layout.write(
                QStringLiteral("sentinel/%1/outside.map").arg(QString::fromLatin1(package)), "x");
        }
        layout.write(QStringLiteral("app/inputdat.txt"), catalog);
        // The absolute target keeps the link pointing at the sentinel wherever the swap puts it.
        layout.link(layout.sentinel(), swapped + QStringLiteral("Swap"));
        QVERIFY(placeTestExecutable(layout.exe()));
        // Only the sentinel is compared. The rest of the tree is in motion, and the folder and the
        // link may be left exchanged when the swapper is killed.
        const auto sentinelBefore = treeSnapshot(layout.sentinel());

        const QString log = layout.root + QStringLiteral("/walk.log");
        const QString at = layout.root + QLatin1Char('/') + swapped;
        // For the program folder the swapper waits for the log, which the child creates with its
        // first line; before that, the executable itself might not be found. The log lies at the
        // root, outside the swapped folder.
        const pid_t swapper = startSwapping(at, at + QStringLiteral("Swap"),
                                            swapped == QLatin1String("app") ? log : QString());
        QVERIFY(swapper > 0);
        const ChildResult run = runChildProgram(
            layout.exe(), QStringLiteral("hostileAllInList"), 120000,
            {QStringLiteral("WINEPREFIX=") + layout.prefix(),
             QString::fromLatin1(kLogVariable) + '=' + log,
             // (the levels folder itself may stand swapped for the link when it is counted)
             QString::fromLatin1(kTargetVariable) + '=' +
                 (swapped.endsWith(QLatin1String("Levels")) ? QString() : layout.levels()),
             QString::fromLatin1(kIgnoresVariable) + '=' + QString::number(kIgnoresBeforeAbort)});
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, nullptr, 0);
        const Observed seen = readLog(log);
        const QString report = QStringLiteral("steps: %1\nwindows:\n%2output:\n%3")
                                   .arg(seen.steps.join(QLatin1Char(' ')), describe(seen.windows),
                                        run.output.right(2000));
        // How many entries fail depends on timing, so the windows are not checked. The code 0 does
        // require that the user never had to choose Abort.
        QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0, qPrintable(report));
        QVERIFY2(!seen.steps.isEmpty() && seen.steps.back() == QStringLiteral("exit"),
                 qPrintable(report));
        QCOMPARE(treeSnapshot(layout.sentinel()), sentinelBefore);
        QVERIFY2(seen.steps.size() > 1 && seen.steps[1] == QStringLiteral("installed"),
                 qPrintable(report));
        QVERIFY2(seen.values[1] == 0, qPrintable(report)); // no file of the sentinel's packs
    }

    // A pack folder missing beside the program is refused in front, naming the whole folder, and
    // in a run over the whole list it joins the one summary box; the other entry goes in and out.
    void missingPackJoinsTheSummary() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Layout layout{dir.path()};
        layout.standard();
        // Pack2 belongs to the second entry, "Deep Maze", so the run meets the missing folder
        // after an entry that works.
        QVERIFY(QDir(layout.app() + QStringLiteral("/Pack2")).removeRecursively());
        QVERIFY(placeTestExecutable(layout.exe()));
        const QString log = layout.root + QStringLiteral("/walk.log");
        const ChildResult run = runChildProgram(
            layout.exe(), QStringLiteral("hostileAllInList"), 60000,
            {QStringLiteral("WINEPREFIX=") + layout.prefix(),
             QString::fromLatin1(kLogVariable) + '=' + log,
             QString::fromLatin1(kIgnoresVariable) + '=' + QString::number(kIgnoresBeforeAbort)});
        const Observed seen = readLog(log);
        const QString report = QStringLiteral("steps: %1\nwindows:\n%2output:\n%3")
                                   .arg(seen.steps.join(QLatin1Char(' ')), describe(seen.windows),
                                        run.output.right(2000));
        QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0, qPrintable(report));
        // One window for Install and one for Uninstall. A box for each failing item beside a
        // summary, or any complaint about Pack1, would raise the number.
        QVERIFY2(seen.windows.size() == 2, qPrintable(report));
        QCOMPARE(seen.windows[0].title, QStringLiteral("Install Refused"));
        QVERIFY2(seen.windows[0].text.contains(QStringLiteral("\"Deep Maze\"")) &&
                     seen.windows[0].text.contains(layout.app() +
                                                   QStringLiteral("/Pack2\" is not there beside "
                                                                  "the program")),
                 qPrintable(report));
        QCOMPARE(seen.windows[1].title, QStringLiteral("Error Deleting File or Folder"));
        QVERIFY2(seen.windows[1].text.contains(QStringLiteral("Pack2")), qPrintable(report));
        QVERIFY(!QFileInfo::exists(layout.levels() + QStringLiteral("/Pack1")));
    }

    // The real executable, started as a user starts it, with a scripted user that Qt loads into
    // it: NUL characters in the first entry's Package and in LEVELS are refused there too.
    void realProgramRefusesNulCharacters_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QByteArray>("levels");
        QTest::addColumn<QString>("reason");
        QTest::newRow("NUL and a dot as Package")
            << QByteArray("\0.", 2) << QByteArray("Levels") << "holds a control character";
        // The 7 bytes are "Levels" and the NUL after it, so the name looks ordinary up to its last
        // byte.
        QTest::newRow("NUL in LEVELS")
            << QByteArray("Pack1") << QByteArray("Levels\0", 7) << "LEVELS setting";
    }
    // Unlike the other tests this one copies the built program itself, not the test executable. No
    // child walk is named; the environment makes Qt load the plugin quillmereprobe, which plays
    // the user and writes the same kind of log.
    void realProgramRefusesNulCharacters() {
        QFETCH(QByteArray, package);
        QFETCH(QByteArray, levels);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Layout layout{dir.path()};
        layout.standard();
        layout.write(QStringLiteral("app/inputdat.txt"), entryLine("Nul", package) + kGoodEntries);
        layout.write(QStringLiteral("app/Quillmere.INI"), configWithLevels(levels));
        QDir().mkpath(layout.app());
        QVERIFY(QFile::copy(QStringLiteral(QUILLMERE_EXECUTABLE), layout.exe()));
        QFile::setPermissions(layout.exe(), QFile::ReadOwner | QFile::ExeOwner);
        // No entry folder is left out, since both refusals must keep the levels folder exactly as
        // it was.
        const QStringList skip = {QStringLiteral("app/quillmere"), QStringLiteral("walk.log")};
        const auto before = treeSnapshot(layout.root, skip);

        const QString log = layout.root + QStringLiteral("/walk.log");
        const ChildResult run =
            runChildProgram(layout.exe(), QString(), 60000,
                            {QStringLiteral("WINEPREFIX=") + layout.prefix(),
                             QString::fromLatin1(kLogVariable) + '=' + log,
                             QStringLiteral("QT_PLUGIN_PATH=" QUILLMERE_BUILD_DIR "/probe-plugins"),
                             QStringLiteral("QT_QPA_GENERIC_PLUGINS=quillmereprobe")});
        const Observed seen = readLog(log);
        const QString report = QStringLiteral("steps: %1\nwindows:\n%2output:\n%3")
                                   .arg(seen.steps.join(QLatin1Char(' ')), describe(seen.windows),
                                        run.output.right(2000));
        QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0, qPrintable(report));
        // This scripted user makes no search, so the log must hold exactly these four steps.
        QCOMPARE(seen.steps, QStringList({QStringLiteral("loaded"), QStringLiteral("installed"),
                                          QStringLiteral("uninstalled"), QStringLiteral("exit")}));
        QVERIFY2(seen.windows.size() == 2, qPrintable(report));
        QCOMPARE(seen.windows[0].title, QStringLiteral("Install Refused"));
        QCOMPARE(seen.windows[1].title, QStringLiteral("Uninstall Refused"));
        // Both messages must name the entry, whose name is given as "Nul" above, together with the
        // reason.
        for (const Expect& w : seen.windows)
            QVERIFY2(w.text.contains(QStringLiteral("\"Nul\"")) && w.text.contains(reason),
                     qPrintable(report));
        QCOMPARE(treeSnapshot(layout.root, skip), before);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the generated meta-object code would be missing when linking.
QUILL_TEST(HostileInstallationTest)
#include "HostileInstallationTest.moc"
