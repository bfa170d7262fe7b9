// The main window as a user meets it: its load from the installation's files, browsing the list
// with mouse and keys, Reset and Exit, and the design of its controls.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "platform/gui/Twips.h"
#include "ui/frmMainForm.h"
#include "ui/frmSearchCriteria.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <set>

using namespace testsupport;

namespace {
// The expected colour of the top-left pixel of each fixture picture. Tests recognise a loaded
// picture by that one pixel, so the colours have to differ from one another and agree with the bmp
// files: exchanging a fixture means changing its constant too.
const QRgb kCover = qRgb(200, 0, 0);
const QRgb kBack1 = qRgb(0, 160, 0);
const QRgb kBack2 = qRgb(0, 0, 180);
const QRgb kBack3 = qRgb(220, 200, 0);

// Four entries of nine fields each, the last two being package and kind. Two entries share the
// name Twin Towers but differ in author and package, which shows whether a line finds its own
// entry or just the first of that name. The quoted description holds a comma that must not split
// the field. Line counts of 4 and calls such as shown(4) in the tests rest on this catalog.
const QByteArray kCatalog = "Puzzle,Frost Spire,Ingrid,ingrid@example.org,Excellent,"
                            "\"Ice, stone and light\",Clever.,FrostSpire,D\r\n"
                            "Action,Twin Towers,Tomás,tomas@example.com,Good,"
                            "The west tower.,Loud.,TwinWest,D\r\n"
                            "Action,Twin Towers,Zoë,zoe@example.net,Fair,"
                            "The east tower.,Short.,TwinEast,D\r\n"
                            "Adventure,Night Market,Priya,priya@example.org,Very Good,"
                            "Lanterns.,Lively.,NightMarket,D\r\n";

// A program folder in a temporary directory: pictures copied from the fixtures, a catalog and
// optionally a configuration file.
struct Installation {
    // Deleted with its contents when the Installation goes out of scope, so the Installation must
    // live as long as anything still loads from the folder.
    QTemporaryDir dir;

    // Writes no configuration file, so a test that does not call configure() starts without one.
    // With withCover false the name cover.bmp stays free, and a test can leave it missing or put
    // another file there.
    explicit Installation(const QByteArray& catalog = kCatalog, bool withCover = true) {
        if (withCover)
            picture(QStringLiteral("cover.bmp"), QStringLiteral("cover.bmp"));
        for (const char* name : {"back1.bmp", "back2.bmp", "back3.bmp", "notapicture.bmp"})
            picture(QString::fromLatin1(name), QString::fromLatin1(name));
        writeFile(dir.filePath(QStringLiteral("inputdat.txt")), catalog);
    }
    void picture(const QString& fixture, const QString& as) const {
        // QFile::copy does not overwrite an existing file, so an earlier file of that name has to
        // go first.
        QFile::remove(dir.filePath(as));
        QFile::copy(dataPath(QStringLiteral("mainwin/") + fixture), dir.filePath(as));
    }
    // The section header is added here and callers pass just the key lines, each ended by CR LF.
    // Call it before load(), which is when the keys are read.
    void configure(const QByteArray& regPath) const {
        writeFile(dir.filePath(QStringLiteral("Quillmere.INI")), "[RegPath]\r\n" + regPath);
    }
    // The path has to be set before the window is asked for, because making the window runs the
    // load that reads catalog, configuration and pictures from gsAppPath. A second load in the
    // same test needs resetProgram() in between, as backgroundsOverStarts does.
    frmMainForm* load() const {
        gsAppPath = dir.path();
        return frmMainForm::instance();
    }
};

// A null pixmap gives 0, which has no alpha. The constants made with qRgb are opaque, so a missing
// picture never equals one of them and the comparison fails instead of reading a pixel that is not
// there.
QRgb colourOf(const QPixmap& pixmap) {
    return pixmap.isNull() ? 0 : pixmap.toImage().pixel(0, 0);
}

// The order of the seven fields has to stay the same as in shown(), as the two lists are compared
// element by element.
QStringList boxes(frmMainForm* f) {
    return {f->txtCategory->text(),     f->txtName->text(),   f->txtAuthor->text(),
            f->txtEmail->text(),        f->txtRating->text(), f->txtDescription->toPlainText(),
            f->txtReview->toPlainText()};
}
// `entry` counts from 1, since element 0 of gListRecords is the one shown when no line is
// selected. Row 2 of the list is therefore shown(3). An entry past the end throws from at() rather
// than reading outside the array.
QStringList shown(int entry) {
    const CatalogRecord& r = gListRecords.at(std::size_t(entry));
    return {r.Category, r.Name, r.Author, r.Email, r.Rating, r.Description, r.Review};
}

// visualRect is in the coordinates of the viewport, so the click goes to the viewport and not to
// the list widget around it.
void clickLine(frmMainForm* f, int row, Qt::KeyboardModifiers modifiers = {}) {
    const QRect rect = f->lstName->visualRect(f->lstName->model()->index(row, 0));
    QTest::mouseClick(f->lstName->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// The colour of the background that each of `starts` loads shows.
std::multiset<QRgb> backgroundsOverStarts(const Installation& inst, int starts) {
    // A multiset keeps duplicates, so the counts of the expected colours add up to `starts`
    // exactly when no other colour appeared.
    std::multiset<QRgb> seen;
    for (int i = 0; i < starts; ++i) {
        // Without the reset, instance() would hand back the window already loaded and its
        // background would not be chosen anew.
        resetProgram();
        seen.insert(colourOf(inst.load()->Picture));
    }
    return seen;
}

// Run in a child process, because the click on Exit would otherwise end the test program itself.
// Returning 42 instead of 0 makes a click that fails to end the process visible in the exit code.
int exitScenario() {
    resetProgram();
    Installation inst;
    frmMainForm* f = inst.load();
    f->show();
    QTest::mouseClick(f->cmdExit, Qt::LeftButton);
    return 42; // not reached: Exit ends the process with exit code 0
}
int closeWithHiddenSearchWindowScenario() {
    resetProgram();
    Installation inst;
    frmMainForm* f = inst.load();
    f->show();
    // Creates the search window and leaves it hidden. It is then a second top-level window that
    // still exists, and closing the main window has to end the program all the same.
    frmSearchCriteria::instance()->hide();
    f->close(); // as the title bar's close button does
    // Gives an end of the program that was only posted to the event queue its chance to happen
    // before 42 is returned.
    QApplication::processEvents();
    return 42;
}

// Answers every run-time error message with Ignore, at most `bound` times; a further message is
// answered with Abort, which ends the process before "shown" is printed.
void ignoreUpTo(int bound) {
    // Each answer arranges the one for the next message before it clicks, since the click may let
    // the program run straight into that message. A bound of 3 gives Ignore, Ignore, Abort: the
    // last of the counted messages is the one that gets Abort, so an endless chain of errors
    // cannot hang the child.
    answerWith([bound](QWidget* modal) {
        const bool more = bound > 1;
        if (more)
            ignoreUpTo(bound - 1);
        QTest::mouseClick(
            findButton(modal, more ? QStringLiteral("Ignore") : QStringLiteral("Abort")),
            Qt::LeftButton);
    });
}

// A start without inputdat.txt where the user ignores every message until the window shows.
int missingCatalogIgnoredScenario() {
    resetProgram();
    Installation inst;
    QFile::remove(inst.dir.filePath(QStringLiteral("inputdat.txt")));
    // Set up before the load, because the messages open while inst.load() is still running.
    ignoreUpTo(20);
    frmMainForm* f = inst.load();
    f->show();
    QApplication::processEvents();
    // aMissingCatalogIgnoredStartsEmpty searches the child's output for this very wording, so the
    // two texts have to be changed together.
    std::printf("shown: %d messages, %d lines, %d entries, label %s\n", int(seenModals().size()),
                int(f->lstName->count()), int(giAllCount), qPrintable(f->lblSearchResults->text()));
    // Output to a pipe is buffered, so it is pushed out before anything that follows can end the
    // process.
    std::fflush(stdout);
    // ignoreUpTo always leaves an answer waiting for a message that did not come; it is dropped
    // here.
    clearModalAnswers();
    return 0;
}

// Draws the sample installation's main window into the file QUILLMERE_SCREENSHOT names.
int screenshotScenario() {
    resetProgram();
    const QString top = QStringLiteral(QUILLMERE_TEST_DATA) + QStringLiteral("/../..");
    gsAppPath = QDir::cleanPath(top + QStringLiteral("/demo/installation"));
    // A few levels installed, as after some use, into a copy of the sample prefix: the picture
    // shows their ticks and the sample installation stays as it is.
    QTemporaryDir prefix;
    // Only system.reg is taken from the sample prefix, and the levels folder is created empty in
    // the temporary one. What is installed below goes away with `prefix` when the function
    // returns.
    const QString sample = QDir::cleanPath(top + QStringLiteral("/demo/wineprefix"));
    QDir().mkpath(prefix.filePath(QStringLiteral("drive_c/Games/Lanternfall/Levels")));
    QFile::copy(sample + QStringLiteral("/system.reg"),
                prefix.filePath(QStringLiteral("system.reg")));
    // Has to be set before the window is made and Install runs, so that they work with the
    // temporary prefix and not with one from the caller's environment.
    qputenv("WINEPREFIX", prefix.path().toUtf8());
    frmMainForm* f = frmMainForm::instance();
    f->show();
    // Rows count from 0. Each row is made current first, as Install works on the selected line
    // while All In List is not checked.
    for (int row : {1, 5, 8}) {
        f->lstName->setCurrentRow(row);
        f->cmdInstall_Click();
    }
    // Moves the selection to a line that was not installed above, so the three ticks are drawn on
    // unselected lines in their normal colour.
    f->lstName->setCurrentRow(7);
    QApplication::processEvents();
    // A picture that cannot be written, for instance because the variable is unset, makes save()
    // return false and the child end with 1.
    return f->grab().save(qEnvironmentVariable("QUILLMERE_SCREENSHOT"), "PNG") ? 0 : 1;
}
} // namespace
// The first argument is the name by which runChild starts the scenario in a new process, the
// second the function to run. The names have to match the strings used in the tests;
// mainWindowScreenshot is the one that differs from its function.
QUILL_CHILD(exitScenario, exitScenario)
QUILL_CHILD(closeWithHiddenSearchWindowScenario, closeWithHiddenSearchWindowScenario)
QUILL_CHILD(mainWindowScreenshot, screenshotScenario)
QUILL_CHILD(missingCatalogIgnoredScenario, missingCatalogIgnoredScenario)

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    // The window, the record arrays and the list of seen messages are shared by the whole program,
    // so each test starts from a reset state and leaves one behind.
    void init() { resetProgram(); }
    void cleanup() { resetProgram(); }

    void startWithoutAConfigurationFile() {
        Installation inst;
        frmMainForm* f = inst.load();
        QCOMPARE(f->windowTitle(), QStringLiteral("Quillmere"));
        QCOMPARE(colourOf(f->pbxCover->pixmap()), kCover);
        // With no configuration file no background is named, and the cover picture serves as the
        // background as well.
        QCOMPARE(colourOf(f->Picture), kCover);
        QCOMPARE(f->lstName->count(), 4);
        QCOMPARE(f->lstName->lineText(0), QStringLiteral("Frost Spire"));
        QCOMPARE(f->lstName->currentRow(), 0);
        QCOMPARE(boxes(f), shown(1));
        QCOMPARE(f->txtDescription->toPlainText(), QStringLiteral("Ice, stone and light"));
        QCOMPARE(f->lblSearchResults->text(), QStringLiteral("All Levels"));
        QCOMPARE(giResultCount, int16_t(4));
        // After a load the results hold the whole catalog, as if a search had matched everything.
        QCOMPARE(gResultRecords, gAllRecords);
        QVERIFY(seenModals().empty());
        QCOMPARE(glProcStackCount, 0);
    }

    void theCaptionComesFromTheConfiguration() {
        Installation inst;
        // The blanks around the value are there on purpose: the caption has to come out without
        // them, while the blank between the two words stays.
        inst.configure("TITLEBAR=  Lanternfall Levels  \r\n");
        QCOMPARE(inst.load()->windowTitle(), QStringLiteral("Lanternfall Levels"));
    }

    void anEmptyCatalog() {
        // The catalog file exists but has no bytes. Unlike a missing file this is no error, so no
        // message may appear, and the list has no current row (-1).
        Installation inst{QByteArray()};
        frmMainForm* f = inst.load();
        QCOMPARE(f->lstName->count(), 0);
        QCOMPARE(f->lstName->currentRow(), -1);
        QCOMPARE(boxes(f), QStringList(7, QString()));
        QCOMPARE(f->lblSearchResults->text(), QStringLiteral("All Levels"));
        QVERIFY(seenModals().empty());
    }

    void aMissingCatalogIgnoredStartsEmpty() {
        // Started as a child because ignoreUpTo can end in Abort, which ends the process. The
        // expected text also proves that the missing file is reported once and not again by each
        // later step of the load.
        const ChildResult r = runChild(QStringLiteral("missingCatalogIgnoredScenario"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.output.contains(
                     QStringLiteral("shown: 1 messages, 0 lines, 0 entries, label All Levels")),
                 qPrintable(r.output));
    }

    // The expected numbers follow floor(r * count + 1) for r from 0 up to, but not including, 1.
    // With count 3 and r 0.5 that is floor(2.5) = 2. With count 0 it is 1 for every r.
    void theBackgroundNumber_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<float>("r");
        QTest::addColumn<int>("n");
        // The largest float below 1, and so the hardest case for the upper end: rounding anywhere
        // in the sum could push the result to count + 1.
        const float below1 = std::nextafter(1.0f, 0.0f);
        QTest::newRow("no backgrounds") << 0 << 0.5f << 1;
        QTest::newRow("no backgrounds, r near 1") << 0 << below1 << 1;
        // Single-precision sums would round 1 * below1 + 1 up to 2 here.
        QTest::newRow("one, r near 1") << 1 << below1 << 1;
        QTest::newRow("two, r near 1") << 2 << below1 << 2;
        QTest::newRow("three, r 0") << 3 << 0.0f << 1;
        // This row and the next use neighbouring floats on either side of one third. Three times
        // the first is about 0.99999994 and stays with number 1; three times the second is about
        // 1.00000003 and gives 2.
        QTest::newRow("three, just below a third") << 3 << 0.3333333f << 1;
        QTest::newRow("three, just above a third") << 3 << 0.33333334f << 2;
        QTest::newRow("three, r near 1") << 3 << below1 << 3;
        // 32767 is the largest count a 16-bit integer holds. The sum is about 32767.998, so a
        // rounding to 32768 would leave the 16-bit range.
        QTest::newRow("limit, r near 1") << 32767 << below1 << 32767;
        QTest::newRow("limit, r 0") << 32767 << 0.0f << 1;
        QTest::newRow("negative, r 0") << -3 << 0.0f << 1;
        // Shows that the result is rounded down and not towards zero: -3 * 0.5 + 1 = -0.5, which
        // gives -1, where cutting off the fraction would give 0.
        QTest::newRow("negative, r half") << -3 << 0.5f << -1;
        QTest::newRow("lowest, r near 1") << -32768 << below1 << -32767;
    }
    void theBackgroundNumber() {
        QFETCH(int, count);
        QFETCH(float, r);
        QFETCH(int, n);
        QCOMPARE(frmMainForm::BackgroundNumber(int16_t(count), r), n);
    }

    void theBackgroundNumberCoversOneToCountOnly() {
        // r runs over a grid of [0, 1) and its largest value below 1.
        for (int count : {1, 2, 3, 7, 10, 100, 4096, 32767}) {
            std::set<int> seen;
            // The loop includes its upper bound: steps 0 to 65535 give the grid r = step / 65536,
            // and the extra last step stands for the largest float below 1.
            for (int step = 0; step <= 1 << 16; ++step) {
                const float r =
                    step == 1 << 16 ? std::nextafter(1.0f, 0.0f) : float(step) / float(1 << 16);
                const int n = frmMainForm::BackgroundNumber(int16_t(count), r);
                // Nine significant digits are enough to tell any two floats apart, so a failing r
                // can be reproduced from the message.
                QVERIFY2(n >= 1 && n <= count, qPrintable(QStringLiteral("count %1, r %2 gave %3")
                                                              .arg(count)
                                                              .arg(double(r), 0, 'g', 9)
                                                              .arg(n)));
                seen.insert(n);
            }
            // Each number owns a stretch of r that is 1/count wide. Even for 32767 that is wider
            // than the grid's spacing of 1/65536, so every number has to turn up. The minimum
            // would matter only for a count larger than the grid.
            QCOMPARE(int(seen.size()), std::min(count, 1 << 16));
        }
    }

    void everyBackgroundAppearsOverManyStarts() {
        Installation inst;
        // BACKGND4 lies beyond the count of 3 and names the cover, so a number drawn too high
        // would show as kCover and break the sum checked at the end.
        inst.configure("BACKGROUNDS=3\r\nBACKGND1=back1.bmp\r\nBACKGND2=back2.bmp\r\n"
                       "BACKGND3=back3.bmp\r\nBACKGND4=cover.bmp\r\n");
        // The choice is random, so the number of starts is a matter of odds. If each background is
        // equally likely, the chance that 45 starts miss a given one is (2/3)^45, about 1 in 80
        // million.
        const std::multiset<QRgb> seen = backgroundsOverStarts(inst, 45);
        QVERIFY(seen.count(kBack1) > 0);
        QVERIFY(seen.count(kBack2) > 0);
        QVERIFY(seen.count(kBack3) > 0);
        QCOMPARE(seen.count(kBack1) + seen.count(kBack2) + seen.count(kBack3), std::size_t(45));
    }

    void aMissingBackgroundKeyShowsTheCover() {
        Installation inst;
        // Number 2 can be drawn but has no key. Such a start shows the cover and gives no message,
        // unlike a key that names a missing file.
        inst.configure("BACKGROUNDS=2\r\nBACKGND1=back1.bmp\r\n");
        const std::multiset<QRgb> seen = backgroundsOverStarts(inst, 30);
        QVERIFY(seen.count(kBack1) > 0);
        QVERIFY(seen.count(kCover) > 0);
        QCOMPARE(seen.count(kBack1) + seen.count(kCover), std::size_t(30));
        QVERIFY(seenModals().empty());
    }

    void aBadCoverIsReportedAndIgnored_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("description");
        QTest::newRow("missing") << false << QStringLiteral("File not found");
        QTest::newRow("not a picture") << true << QStringLiteral("Invalid picture");
    }
    void aBadCoverIsReportedAndIgnored() {
        QFETCH(bool, present);
        QFETCH(QString, description);
        Installation inst{kCatalog, false};
        // The file is then present under the cover's name but cannot be decoded, which leads to a
        // different error description from that of a missing file.
        if (present)
            inst.picture(QStringLiteral("notapicture.bmp"), QStringLiteral("cover.bmp"));
        inst.configure("BACKGROUNDS=1\r\nBACKGND1=back2.bmp\r\n");
        // The message opens inside load(), so its answer must be waiting before. Ignore lets the
        // load go on after the failed step, which the checks at the end depend on.
        answerClick(QStringLiteral("Ignore"));
        frmMainForm* f = inst.load();
        QCOMPARE(seenModals().size(), std::size_t(1));
        QCOMPARE(seenModals()[0].title, QStringLiteral("Program Runtime Error"));
        QVERIFY2(seenModals()[0].text.contains(QStringLiteral("Error Desc. : ") + description),
                 qPrintable(seenModals()[0].text));
        QVERIFY(seenModals()[0].text.contains(QStringLiteral("Procedure   : Form_Load")));
        QVERIFY(seenModals()[0].text.contains(QStringLiteral("[frmMainForm]Form_Load")));
        // The rest of the load went on.
        QVERIFY(f->pbxCover->pixmap().isNull());
        // The background is read independently of the cover: it appears although the cover failed.
        QCOMPARE(colourOf(f->Picture), kBack2);
        QCOMPARE(f->lstName->count(), 4);
        QCOMPARE(f->lblSearchResults->text(), QStringLiteral("All Levels"));
        QCOMPARE(glProcStackCount, 0);
    }

    void aMissingBackgroundPictureLeavesNone() {
        Installation inst;
        // Here the key exists and its file does not. That is reported once and leaves the window
        // without a background; the cover does not stand in for it as it does for a missing key.
        inst.configure("BACKGROUNDS=1\r\nBACKGND1=nowhere.bmp\r\n");
        answerClick(QStringLiteral("Ignore"));
        frmMainForm* f = inst.load();
        QCOMPARE(seenModals().size(), std::size_t(1));
        QVERIFY(f->Picture.isNull());
        QCOMPARE(colourOf(f->pbxCover->pixmap()), kCover);
    }

    void aBadBackgroundCountIsReportedAndReadsBackground1_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("description");
        QTest::newRow("not a number") << QByteArray("three") << QStringLiteral("Type mismatch");
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("Type mismatch");
        // 40000 is a valid number but exceeds 32767, the largest value of the 16-bit count, so it
        // is reported as an overflow and not as a mismatch.
        QTest::newRow("beyond 16 bits") << QByteArray("40000") << QStringLiteral("Overflow");
    }
    void aBadBackgroundCountIsReportedAndReadsBackground1() {
        QFETCH(QByteArray, value);
        QFETCH(QString, description);
        Installation inst;
        // Two backgrounds with different colours are configured, so a wrong choice would be seen.
        // The unreadable count leads to background 1, the same number that a count of 0 gives.
        inst.configure("BACKGROUNDS=" + value + "\r\nBACKGND1=back3.bmp\r\nBACKGND2=back1.bmp\r\n");
        answerClick(QStringLiteral("Ignore"));
        frmMainForm* f = inst.load();
        QCOMPARE(seenModals().size(), std::size_t(1));
        QVERIFY2(seenModals()[0].text.contains(QStringLiteral("Error Desc. : ") + description),
                 qPrintable(seenModals()[0].text));
        QCOMPARE(colourOf(f->Picture), kBack3);
        QCOMPARE(f->lstName->count(), 4);
    }

    void clicksAndKeysShowTheirEntry() {
        Installation inst;
        frmMainForm* f = inst.load();
        f->show();
        // The list needs its final layout before clickLine can work out where a line stands.
        QVERIFY(QTest::qWaitForWindowExposed(f));
        clickLine(f, 2);
        QCOMPARE(f->lstName->currentRow(), 2);
        QCOMPARE(boxes(f), shown(3));
        QCOMPARE(f->txtAuthor->text(), QStringLiteral("Zoë")); // its own twin, not the first
        QTest::keyClick(f->lstName, Qt::Key_Up);
        QCOMPARE(boxes(f), shown(2));
        QTest::keyClick(f->lstName, Qt::Key_End);
        QCOMPARE(boxes(f), shown(4));
        QTest::keyClick(f->lstName, Qt::Key_Down); // at the end: stays
        QCOMPARE(boxes(f), shown(4));
        QTest::keyClick(f->lstName, Qt::Key_Home);
        QCOMPARE(boxes(f), shown(1));
    }

    void clickingTheSelectedLineShowsItOnce() {
        Installation inst;
        frmMainForm* f = inst.load();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QSignalSpy shows(f->txtReview, &QPlainTextEdit::textChanged);
        f->lstName->setCurrentRow(1);
        // How many textChanged signals one showing of an entry causes is measured here, not
        // assumed. The checks below then compare with this number: twice as many would mean that
        // the entry was shown twice.
        const qsizetype perShow = shows.size();
        QVERIFY(perShow > 0);

        // Puts a foreign text into the box, so the click on the line that is already current can
        // be seen to show the entry again even though the selection does not change.
        f->txtName->setText(QStringLiteral("edited"));
        shows.clear();
        clickLine(f, 1);
        QCOMPARE(f->txtName->text(), QStringLiteral("Twin Towers"));
        QCOMPARE(shows.size(), perShow);

        shows.clear();
        clickLine(f, 3); // another line: shown once, not twice
        QCOMPARE(boxes(f), shown(4));
        QCOMPARE(shows.size(), perShow);

        // In single selection a Ctrl+click on the selected line would normally deselect it. Here
        // the line has to stay selected and its entry shown.
        clickLine(f, 3, Qt::ControlModifier); // cannot take the selection away
        QCOMPARE(f->lstName->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(f->lstName->currentRow(), 3);
        QCOMPARE(boxes(f), shown(4));
    }

    void aLineMarkShowsUntilTheListIsFilledAgain() {
        Installation inst;
        frmMainForm* f = inst.load();
        QPixmap dot(8, 8);
        dot.fill(Qt::green);
        // Set by hand on row 1 alone, so row 0 can prove that a mark belongs to its own line. The
        // name of the marked line must not change.
        f->lstName->lines()->setMark(1, QIcon(dot), QStringLiteral("Installed"));
        const QModelIndex line1 = f->lstName->model()->index(1, 0);
        QCOMPARE(line1.data(Qt::ToolTipRole).toString(), QStringLiteral("Installed"));
        QVERIFY(!line1.data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!f->lstName->model()->index(0, 0).data(Qt::ToolTipRole).isValid());
        QCOMPARE(line1.data(Qt::DisplayRole).toString(), QStringLiteral("Twin Towers"));
        QTest::mouseClick(f->cmdReset, Qt::LeftButton);
        // Filling the list makes its lines anew, and a mark set on the old line does not carry
        // over to the new one in the same row.
        QVERIFY(!f->lstName->model()->index(1, 0).data(Qt::ToolTipRole).isValid());
    }

    void noSelectionShowsElementZero() {
        Installation inst;
        frmMainForm* f = inst.load();
        // Row -1 leads to element 0 of the records, whose fields are all empty, so the seven boxes
        // are cleared instead of keeping the last entry.
        f->lstName->setCurrentRow(-1);
        QCOMPARE(boxes(f), QStringList(7, QString()));
    }

    void resetShowsEveryEntryAgain_data() {
        QTest::addColumn<int>("matches");
        QTest::newRow("one match") << 1;
        QTest::newRow("no match") << 0;
    }
    void resetShowsEveryEntryAgain() {
        QFETCH(int, matches);
        Installation inst;
        frmMainForm* f = inst.load();
        f->show();
        // What a search leaves: its matches in the results and the list.
        GLBL_ResetArray(gResultRecords);
        // The last catalog entry is used as the match, so the first line shows something other
        // than entry 1 until Reset has worked. Without a match the list is empty, and Reset has to
        // fill it from that state too.
        if (matches)
            gResultRecords.push_back(gAllRecords[4]);
        giResultCount = int16_t(matches);
        // The order matters: the names in the list are taken from the list records, so these have
        // to hold the results before the list is filled.
        GEN_CopyResultToListRecords();
        GEN_FillNameList();
        f->lblSearchResults->setText(QStringLiteral("Search Results"));
        QCOMPARE(f->lstName->count(), matches);

        QTest::mouseClick(f->cmdReset, Qt::LeftButton);
        QCOMPARE(f->lstName->count(), 4);
        QCOMPARE(f->lstName->currentRow(), 0);
        QCOMPARE(boxes(f), shown(1));
        QCOMPARE(f->lblSearchResults->text(), QStringLiteral("All Levels"));
        // Reset changes what the list shows but leaves the result count of the last search as it
        // was.
        QCOMPARE(giResultCount, int16_t(matches));
        QCOMPARE(gListRecords, gAllRecords);
        // Alt+R is Reset too.
        f->activateWindow();
        // An access key is handled only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(f));
        // Moves away from the first line, so that finding row 0 current again proves that Reset
        // ran.
        f->lstName->setCurrentRow(2);
        // Sent to the window and not to a widget, so the key goes through the handling of
        // shortcuts as a real key press does.
        QTest::keyClick(f->windowHandle(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(f->lstName->currentRow(), 0); // the button's click comes after its animation
    }

    void exitEndsTheProgram_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("Exit button") << QStringLiteral("exitScenario");
        QTest::newRow("title bar, search window hidden")
            << QStringLiteral("closeWithHiddenSearchWindowScenario");
    }
    void exitEndsTheProgram() {
        QFETCH(QString, scenario);
        const ChildResult r = runChild(scenario);
        // Checked apart from the exit code so that a crash is not mistaken for an orderly end. A
        // scenario that outlives its action returns 42 and fails on the next line.
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
    }

    // A value wider than its box shows whole in the box's tooltip; one that fits has none.
    void aCutValueShowsWholeInTheTooltip() {
        const QString longMail =
            QStringLiteral("ingrid.halvorsen.the.level.designer@mountain-workshop.example.org");
        // The first and third entries share the long address and the second has one that fits.
        // Going between them covers long to short, short to long and long to the same long text.
        Installation inst{"Puzzle,Frost Spire,Ingrid,\"" + longMail.toUtf8() +
                          "\",Good,D.,R.,FrostSpire,D\r\n"
                          "Puzzle,Ice,Ingrid,i@x.org,Good,D.,R.,Ice,D\r\n"
                          "Puzzle,Frost Spire II,Ingrid,\"" +
                          longMail.toUtf8() + "\",Good,D.,R.,FrostSpire2,D\r\n"};
        frmMainForm* f = inst.load();
        f->show();
        QCOMPARE(f->txtEmail->text(), longMail);
        QVERIFY2(f->txtEmail->toolTip().contains(longMail), qPrintable(f->txtEmail->toolTip()));
        QCOMPARE(f->txtName->toolTip(), QString());
        clickLine(f, 1);
        QCOMPARE(f->txtEmail->text(), QStringLiteral("i@x.org"));
        QCOMPARE(f->txtEmail->toolTip(), QString());
        // The same value in two entries in a row, and the box emptied between them.
        clickLine(f, 2);
        QVERIFY(f->txtEmail->toolTip().contains(longMail));
        f->txtEmail->clear();
        clickLine(f, 0);
        QCOMPARE(f->txtEmail->text(), longMail);
        // The cursor stands at the start, so a value that is cut off shows its beginning and not
        // its end.
        QCOMPARE(f->txtEmail->cursorPosition(), 0);
        QVERIFY(f->txtEmail->toolTip().contains(longMail));
        // Takes away just the tooltip and leaves the text. The next entry has the same address,
        // and setting an equal text in a QLineEdit emits no textChanged, so a tooltip renewed only
        // on that signal would stay missing.
        f->txtEmail->setToolTip(QString());
        clickLine(f, 2);
        QVERIFY(f->txtEmail->toolTip().contains(longMail));
    }

    // Going through the list, the description box shows each entry as a box given the entry's
    // text afresh shows it: the same picture, the cursor at the start with nothing selected, the
    // text at its top, no edit to undo, the same text and caret for a screen reader. Also where
    // the box was empty before, or the user had moved into it and scrolled it.
    void theDescriptionBoxShowsEachEntryAsNew() {
        // 36 characters repeated 30 times, 1080 in all, so the text overflows the box and can be
        // scrolled. It has no comma and therefore needs no quotes in the catalog.
        const QByteArray words = QByteArray("A long climb past the frozen falls. ").repeated(30);
        Installation inst{"Puzzle,Long,Ingrid,i@x.org,Good," + words +
                          ",R.,A,D\r\n"
                          "Puzzle,Empty,Ingrid,i@x.org,Good,,R.,B,D\r\n"
                          "Puzzle,Short,Ingrid,i@x.org,Good,Ice.,R.,C,D\r\n"
                          "Puzzle,Short twin,Ingrid,i@x.org,Good,Ice.,R.,D,D\r\n"
                          "Puzzle,Long again,Ingrid,i@x.org,Good," +
                          words + " The end.,R.,E,D\r\n"};
        frmMainForm* f = inst.load();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QPlainTextEdit* box = f->txtDescription;
        // Takes over the settings and the size of the real box, because scroll bars, wrapping and
        // geometry all affect the picture compared below. It covers the real box on the window,
        // which does no harm: events are sent to the box directly and grab() draws each widget by
        // itself.
        QPlainTextEdit reference(f);
        reference.setReadOnly(true);
        reference.setVerticalScrollBarPolicy(box->verticalScrollBarPolicy());
        reference.setHorizontalScrollBarPolicy(box->horizontalScrollBarPolicy());
        reference.setLineWrapMode(box->lineWrapMode());
        reference.setGeometry(box->geometry());
        reference.show();
        struct Step {
            int row;
            bool userMovedIn; // clicked into the box, went to its end and scrolled it first
        };
        // The order produces the transitions that matter, starting from the long text of row 0:
        // long to empty, empty to short, short to an equal text (2 to 3 and 3 to 2), short to
        // long, and a scrolled long text to a short one. The last step goes from one long text to
        // another that begins with the same words.
        const Step steps[] = {{1, true}, {2, false}, {3, false}, {4, true},
                              {3, true}, {2, false}, {0, false}, {4, true}};
        for (const Step& step : steps) {
            if (step.userMovedIn) {
                QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
                QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
                box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
            }
            clickLine(f, step.row);
            const QString text = gListRecords.at(std::size_t(step.row + 1)).Description;
            // Names the row in the failure message, since the same checks run for every step.
            const QByteArray where = "row " + QByteArray::number(step.row);
            QVERIFY2(box->toPlainText() == text, where);
            QVERIFY2(box->textCursor().position() == 0, where);
            QVERIFY2(!box->textCursor().hasSelection(), where);
            QVERIFY2(box->verticalScrollBar()->value() == 0, where);
            // Replacing the text must not be recorded as an edit, or undo could bring back the
            // text of the entry shown before.
            QVERIFY2(!box->document()->isUndoAvailable(), where);
            QAccessibleTextInterface* read =
                QAccessible::queryAccessibleInterface(box)->textInterface();
            QVERIFY2(read && read->text(0, read->characterCount()) == text, where);
            QVERIFY2(read->cursorPosition() == 0, where);
            reference.setPlainText(text);
            // Lets pending layout and scrolling finish in both boxes, so the two pictures are
            // taken in a settled state.
            QApplication::processEvents();
            QVERIFY2(box->grab().toImage() == reference.grab().toImage(), where);
        }
    }

    void controlsStandAtTheirDesignPlaces() {
        Installation inst;
        frmMainForm* f = inst.load();
        struct Place {
            QWidget* w;
            int left, top, width, height;
        };
        // Left, top, width and height in twips. twipsRect turns them into pixels for the current
        // screen, so the test does not depend on one resolution. At 15 twips a pixel, the first
        // label's width of 2655 becomes 177 pixels.
        const Place places[] = {
            {f->lblSearchResults, 120, 120, 2655, 255}, {f->lstName, 120, 480, 2655, 3960},
            {f->cmdSearch, 120, 4680, 1215, 375},       {f->cmdReset, 120, 5280, 1215, 375},
            {f->cmdInstall, 1560, 4680, 1215, 375},     {f->cmdUninstall, 1560, 5280, 1215, 375},
            {f->chkAllInList, 3120, 5040, 1095, 255},   {f->cmdExit, 7080, 5160, 1695, 375},
            {f->Label2, 3120, 120, 1215, 255},          {f->Label7, 3120, 480, 1215, 255},
            {f->Label6, 3120, 840, 1215, 255},          {f->Label1, 3120, 1200, 1215, 255},
            {f->Label4, 3120, 1560, 1215, 255},         {f->Label5, 3120, 3120, 1215, 255},
            {f->Label3, 3120, 3480, 1215, 255},         {f->txtName, 4440, 120, 2475, 285},
            {f->txtAuthor, 4440, 480, 2475, 285},       {f->txtEmail, 4440, 840, 2475, 285},
            {f->txtCategory, 4440, 1200, 2475, 285},    {f->txtDescription, 4440, 1560, 4335, 1485},
            {f->txtRating, 4440, 3120, 2475, 285},      {f->txtReview, 4440, 3480, 4335, 1515},
            {f->pbxCover, 7320, 120, 1455, 1335},
        };
        for (const Place& p : places)
            QCOMPARE(p.w->geometry(), gui::twipsRect(p.left, p.top, p.width, p.height));
        QCOMPARE(f->size(), gui::twipsRect(0, 0, 8985, 5805).size());
        // Checks the conversion itself against fixed numbers, which hold only at 15 twips a pixel:
        // 8985 / 15 = 599 and 5805 / 15 = 387.
        if (gui::twipsPerPixelX() == 15.0)
            QCOMPARE(f->size(), QSize(599, 387));
    }

    void captionsAndProperties() {
        Installation inst;
        frmMainForm* f = inst.load();
        // The character after & is the button's access key, so a changed caption can also change
        // the keyboard: Alt+R in resetShowsEveryEntryAgain depends on "&Reset".
        const std::pair<QAbstractButton*, const char*> captions[] = {
            {f->cmdSearch, "&Search"},   {f->cmdReset, "&Reset"},
            {f->cmdInstall, "&Install"}, {f->cmdUninstall, "&Uninstall"},
            {f->cmdExit, "E&xit"},       {f->chkAllInList, "All In List"}};
        for (auto [button, caption] : captions)
            QCOMPARE(button->text(), QString::fromUtf8(caption));
        const std::pair<QLabel*, const char*> labels[] = {
            {f->Label1, "Category"}, {f->Label2, "Name"},
            {f->Label3, "Review"},   {f->Label4, "Description"},
            {f->Label5, "Rating"},   {f->Label6, "Email"},
            {f->Label7, "Author"},   {f->lblSearchResults, "All Levels"}};
        for (auto [label, caption] : labels) {
            QCOMPARE(label->text(), QString::fromUtf8(caption));
            QVERIFY(label->frameShape() != QFrame::NoFrame);
        }
        QVERIFY(f->lblSearchResults->alignment() & Qt::AlignHCenter);
        for (QLineEdit* box : {f->txtName, f->txtAuthor, f->txtEmail, f->txtCategory, f->txtRating})
            QVERIFY(box->isReadOnly());
        for (QPlainTextEdit* box : {f->txtDescription, f->txtReview}) {
            QVERIFY(box->isReadOnly());
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        QCOMPARE(f->lstName->selectionMode(), QAbstractItemView::SingleSelection);
        // Lines and records are tied together by position, row n to element n + 1. A list that
        // sorted itself would show the wrong entry for a line.
        QVERIFY(!f->lstName->isSortingEnabled());
        QVERIFY(!f->windowIcon().isNull());
    }

    void tabOrderAndFocusOnOpen() {
        Installation inst;
        frmMainForm* f = inst.load();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QCOMPARE(f->focusWidget(), f->lstName);
        const QList<QWidget*> expected = {f->lstName,    f->cmdSearch,    f->cmdReset,
                                          f->cmdInstall, f->cmdUninstall, f->chkAllInList,
                                          f->cmdExit};
        QWidget* w = f->lstName;
        // Follows the focus chain and skips what is hidden or takes no focus, such as labels. Any
        // other visible widget that accepts focus between two expected ones is not skipped and
        // fails the comparison.
        for (qsizetype i = 1; i < expected.size(); ++i) {
            w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisible())
                w = w->nextInFocusChain();
            QCOMPARE(w, expected[i]);
        }
        // Centred on the screen on its first show.
        const QPoint centre = f->screen()->availableGeometry().center();
        // The two pixels of tolerance leave room for rounding when odd sizes are halved.
        QVERIFY(std::abs(f->geometry().center().x() - centre.x()) <= 2);
        QVERIFY(std::abs(f->geometry().center().y() - centre.y()) <= 2);
    }

    void theBackgroundLiesBehindTheControlsAtNaturalSize() {
        Installation inst;
        // With a count of 1 the background number is 1 for every r, so the random choice plays no
        // part in this test.
        inst.configure("BACKGROUNDS=1\r\nBACKGND1=back2.bmp\r\n");
        frmMainForm* f = inst.load();
        f->show();
        const QImage shot = f->grab().toImage();
        // The fixture picture is 8 x 6 pixels, drawn at the top-left corner only.
        QCOMPARE(shot.pixel(1, 1), kBack2);
        // This point lies outside the 8 x 6 picture. It would have the picture's colour if the
        // background were stretched or tiled over the window.
        QVERIFY(shot.pixel(20, 20) != kBack2);
        // The cover sits inside its box from the box's top-left.
        const QPoint inCover = f->pbxCover->geometry().topLeft() + QPoint(3, 3);
        // Three pixels in from the corner, to get past the frame of the box and onto the picture.
        QCOMPARE(shot.pixel(inCover), kCover);
    }

    // A background of 256 colours (as a collection's pictures usually are) is kept at one byte a
    // pixel, and the window shows the colours of its palette; so does one of two colours, which
    // is not drawn as a mask in the pen's colour.
    void aPaletteBackgroundShowsItsColours_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("depthKept");
        QTest::newRow("256 colours") << int(QImage::Format_Indexed8) << 8;
        // The expected depth is that of the pixmap after loading: the two-colour picture has 1 bit
        // a pixel in the file and is held at 32.
        QTest::newRow("2 colours") << int(QImage::Format_Mono) << 32;
    }
    void aPaletteBackgroundShowsItsColours() {
        QFETCH(int, format);
        QFETCH(int, depthKept);
        Installation inst;
        QImage palette(8, 6, QImage::Format(format));
        // Index 0 is the green and index 1 the yellow; the fill and setPixel calls below write
        // these indexes, not colours.
        palette.setColorTable({qRgb(10, 120, 30), qRgb(250, 240, 5)});
        palette.fill(0);
        for (int x = 0; x < 8; ++x)
            palette.setPixel(x, 3, 1); // a yellow line across a green picture
        QVERIFY(palette.save(inst.dir.filePath(QStringLiteral("palette.bmp")), "BMP"));
        inst.configure("BACKGROUNDS=1\r\nBACKGND1=palette.bmp\r\n");
        frmMainForm* f = inst.load();
        f->show();
        QCOMPARE(f->Picture.depth(), depthKept);
        const QImage shot = f->grab().toImage();
        QCOMPARE(shot.pixel(1, 1), qRgb(10, 120, 30));
        // Row 3 is the yellow line, so both palette entries are checked, and each has to appear in
        // its own colour.
        QCOMPARE(shot.pixel(5, 3), qRgb(250, 240, 5));
        QVERIFY(shot.pixel(20, 20) != qRgb(10, 120, 30));
    }
};
QUILL_TEST(MainFormTest)

#include "MainFormTest.moc"
