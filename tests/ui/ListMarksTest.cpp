// The installed marks of the main list as a user sees them: a tick before each folder entry that
// lies in the game's levels folder and a tooltip naming that folder, kept up to date by Install,
// Uninstall, Reset and a search, and looked up only for the lines the list shows.
#include "search/SearchFixture.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"
#include "ui/InstallFixture.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "fileops/INS_InstalledMarks.h"
#include "platform/gui/ShellWindows.h"
#include "records/REC_Store.h"
#include "ui/InstalledMark.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

using namespace testsupport;
using installfixture::entry;
using installfixture::Site;

namespace {

QModelIndex line(frmMainForm* f, int row) {
    return f->lstName->model()->index(row, 0);
}

// Whether the line shows the tick in front of its name, as drawn on the screen: green, or on the
// selected line in the colour of the selected text.
bool ticked(frmMainForm* f, int row) {
    const QModelIndex index = line(f, row);
    const bool selected = f->lstName->selectionModel()->isSelected(index);
    const QColor text = f->lstName->palette().color(QPalette::HighlightedText);
    const QImage shot = f->lstName->viewport()->grab(f->lstName->visualRect(index)).toImage();
    const int scanned = qMin(shot.width(), ui::kMarkPixels + 6);
    for (int y = 1; y < shot.height() - 1; ++y)
        for (int x = 1; x < scanned; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (selected ? qAbs(c.lightness() - text.lightness()) < 40
                         : c.green() > c.red() + 40 && c.green() > c.blue() + 30)
                return true;
        }
    return false;
}

// Takes a tooltip away at once (hiding it fades it out, while it still reads as shown).
void dropToolTip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel"))
            delete w;
}

// The tooltip that resting the pointer on the line shows, as plain text ("" for none).
QString toolTipOf(frmMainForm* f, int row) {
    dropToolTip();
    QWidget* viewport = f->lstName->viewport();
    const QPoint at = f->lstName->visualRect(line(f, row)).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    dropToolTip();
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void clickLine(frmMainForm* f, int row) {
    QTest::mouseClick(f->lstName->viewport(), Qt::LeftButton, {},
                      f->lstName->visualRect(line(f, row)).center());
}

// Opens the line's context menu as the user asks for it ("mouse": a right click on the line,
// "menu": the Menu key, "shift+f10": Shift+F10 on the current line) and chooses Verify by its
// access key; the message box that follows is answered with OK.
void verifyThroughTheMenu(frmMainForm* f, int row, const QString& how) {
    answerClick(QStringLiteral("OK"));
    bool chosen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            chosen = true;
            timer.stop();
            QTest::keyClick(menu, Qt::Key_V);
        }
    });
    timer.start(10);
    if (how == QLatin1String("mouse")) {
        const QPoint at = f->lstName->visualRect(line(f, row)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                f->lstName->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f->lstName->viewport(), &event);
    } else {
        f->lstName->setCurrentRow(row);
        f->lstName->setFocus();
        if (how == QLatin1String("menu")) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QApplication::sendEvent(f->lstName, &event);
        } else {
            QTest::keyClick(f->lstName, Qt::Key_F10, Qt::ShiftModifier);
        }
    }
    QVERIFY(chosen);
}

frmMainForm* showWindow(const std::vector<CatalogRecord>& entries) {
    frmMainForm* form = frmMainForm::instance();
    searchfixture::setCatalog(entries);
    GEN_CopyAllToResultRecords();
    GEN_CopyAllToListRecords();
    GEN_FillNameList();
    form->show();
    if (!QTest::qWaitForWindowExposed(form))
        qWarning("the main window was not exposed");
    return form;
}

void makePack(const QString& folder) {
    writeFile(folder + QStringLiteral("/level1.map"), "map one");
}

} // namespace

class ListMarksTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetProgram();
        SHELL_InstallWindows();
    }
    void cleanup() {
        resetProgram();
        qunsetenv("WINEPREFIX");
    }

    void installedFolderEntriesAreTicked() {
        Site site;
        site.setUp(Site::standardConfig());
        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/PACK1")));
        QVERIFY(QDir().mkpath(site.app() + QStringLiteral("/PACK1")));
        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/Setup")));
        QVERIFY(QDir().mkpath(site.app() + QStringLiteral("/Setup")));
        frmMainForm* f = showWindow({entry("First", "Pack1", "D"), entry("Second", "Pack2", "D"),
                                     entry("Own", "Setup", "P")});
        QVERIFY(ticked(f, 0));
        QVERIFY(!ticked(f, 1));
        QVERIFY(!ticked(f, 2));
        QCOMPARE(toolTipOf(f, 0), QStringLiteral("Installed in ") + site.levels() + "/PACK1");
        QCOMPARE(toolTipOf(f, 1), QString());
        QCOMPARE(toolTipOf(f, 2), QString());

        // The lines read as before: the names, the first selected and shown; every line has a
        // picture of the same size in front, so the names stay aligned.
        const QSize size = qvariant_cast<QIcon>(line(f, 0).data(Qt::DecorationRole))
                               .actualSize(ui::MARK_IconSize());
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(line(f, row).data(Qt::DisplayRole).toString(),
                     gListRecords[std::size_t(row + 1)].Name);
            QCOMPARE(qvariant_cast<QIcon>(line(f, row).data(Qt::DecorationRole))
                         .actualSize(ui::MARK_IconSize()),
                     size);
        }
        QCOMPARE(size, ui::MARK_IconSize());
        QCOMPARE(f->lstName->currentIndex().row(), 0);
        QCOMPARE(f->txtName->text(), QStringLiteral("First"));
        QTest::keyClick(f->lstName, Qt::Key_Down);
        QCOMPARE(f->txtName->text(), QStringLiteral("Second"));
        QVERIFY(seenModals().empty());
    }

    void installAndUninstallUpdateTheMarks() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        makePack(site.app() + QStringLiteral("/Pack2"));
        makePack(site.levels() + QStringLiteral("/Pack1"));
        frmMainForm* f = showWindow({entry("First", "Pack1", "D"), entry("Second", "Pack2", "D")});
        QVERIFY(!ticked(f, 1));

        clickLine(f, 1);
        QTest::mouseClick(f->cmdInstall, Qt::LeftButton);
        QVERIFY(ticked(f, 1));
        QCOMPARE(toolTipOf(f, 1), QStringLiteral("Installed in ") + site.levels() + "/Pack2");
        QVERIFY(ticked(f, 0));

        QTest::mouseClick(f->cmdUninstall, Qt::LeftButton);
        QVERIFY(!ticked(f, 1));
        QCOMPARE(toolTipOf(f, 1), QString());
        QVERIFY(ticked(f, 0));
        QVERIFY(seenModals().empty());
    }

    // The loop left early by the error message still refreshes the marks of what it did.
    void aLoopLeftHalfwayUpdatesTheMarks() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        frmMainForm* f = showWindow({entry("First", "Pack1", "D"), entry("Gone", "gone.exe", "P")});
        QVERIFY(!ticked(f, 0));
        f->chkAllInList->setChecked(true);
        // The message's first button answers with a code that leaves the procedure.
        answerWith([](QWidget* modal) {
            giDlgButton[0] = ACTION_CANCEL;
            QTest::mouseClick(findButton(modal, QStringLiteral("Abort")), Qt::LeftButton);
        });
        QTest::mouseClick(f->cmdInstall, Qt::LeftButton);
        QCOMPARE(seenModals().size(), std::size_t(1));
        QCOMPARE(seenModals()[0].title, QStringLiteral("Program Runtime Error"));
        QVERIFY(QFileInfo::exists(site.levels() + QStringLiteral("/Pack1/level1.map")));
        QVERIFY(ticked(f, 0));
    }

    void resetAndSearchUpdateTheMarks() {
        Site site;
        site.setUp(Site::standardConfig());
        frmMainForm* f = showWindow({entry("First", "Pack1", "D"), entry("Second", "Pack2", "D")});
        QVERIFY(!ticked(f, 0));
        QVERIFY(!ticked(f, 1));

        // Installed from outside the program: shown once the list is filled again.
        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/Pack1")));
        QVERIFY(QDir().mkpath(site.app() + QStringLiteral("/Pack1")));
        QTest::mouseClick(f->cmdReset, Qt::LeftButton);
        QVERIFY(ticked(f, 0));
        QVERIFY(!ticked(f, 1));

        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/Pack2")));
        QVERIFY(QDir().mkpath(site.app() + QStringLiteral("/Pack2")));
        searchfixture::search([](frmSearchCriteria* s) {
            searchfixture::typeInto(s->txtName, QStringLiteral("Second"));
            QTest::keyClick(s->txtName, Qt::Key_Return);
        });
        QCOMPARE(f->lstName->model()->rowCount(), 1);
        QVERIFY(ticked(f, 0));
        QCOMPARE(toolTipOf(f, 0), QStringLiteral("Installed in ") + site.levels() + "/Pack2");
    }

    // A very long folder is shortened in the middle, keeping its start and its own name.
    void aLongFolderIsShortenedInTheMiddle() {
        Site site;
        site.setUp(Site::standardConfig());
        const QString package = QStringLiteral("Pack_") + QString(150, QLatin1Char('x'));
        QVERIFY(QDir().mkpath(site.levels() + QLatin1Char('/') + package));
        QVERIFY(QDir().mkpath(site.app() + QLatin1Char('/') + package));
        frmMainForm* f = showWindow({entry("Long", package, "D")});
        const QString tip = toolTipOf(f, 0);
        QVERIFY(tip.startsWith(QStringLiteral("Installed in ") + site.root.path()));
        QVERIFY(tip.contains(QChar(0x2026)));
        QVERIFY(tip.endsWith(QStringLiteral("xxxx")));
        QVERIFY(tip.size() < package.size() + site.levels().size());
    }

    // A folder's name is shown as written, never read as markup.
    void aFolderNameIsShownAsWritten() {
        Site site;
        site.setUp(Site::standardConfig());
        const QString package = QStringLiteral("<b>Bold</b> & <img src=\"x.png\">");
        QVERIFY(QDir().mkpath(site.levels() + QLatin1Char('/') + package));
        QVERIFY(QDir().mkpath(site.app() + QLatin1Char('/') + package));
        frmMainForm* f = showWindow({entry("Markup", package, "D")});
        QCOMPARE(toolTipOf(f, 0),
                 QStringLiteral("Installed in ") + site.levels() + QLatin1Char('/') + package);
    }

    // Each state has its own picture, tooltip and description: installed, changed since
    // installed, incomplete, and present without a record of this collection.
    void eachStateIsShownApart() {
        Site site;
        site.setUp(Site::standardConfig());
        for (const char* pack : {"Pack1", "Pack2", "Pack3", "Pack4"})
            makePack(site.app() + QLatin1Char('/') + QLatin1String(pack));
        writeFile(site.levels() + QStringLiteral("/Pack4/other.map"), "not the pack");
        frmMainForm* f = showWindow({entry("One", "Pack1", "D"), entry("Two", "Pack2", "D"),
                                     entry("Three", "Pack3", "D"), entry("Four", "Pack4", "D")});
        f->chkAllInList->setChecked(true);
        QTest::mouseClick(f->cmdInstall, Qt::LeftButton);
        f->chkAllInList->setChecked(false);
        QVERIFY(QDir(site.levels() + QStringLiteral("/Pack4")).removeRecursively());
        writeFile(site.levels() + QStringLiteral("/Pack4/other.map"), "not the pack");
        REC_Store store(QDir::cleanPath(site.levels()));
        QVERIFY(store.remove(QStringLiteral("Pack4")));
        writeFile(site.levels() + QStringLiteral("/Pack2/save.sav"), "saved");
        QVERIFY(store.markIncomplete(QStringLiteral("Pack3")));
        QTest::mouseClick(f->cmdReset, Qt::LeftButton);
        const QString levels = site.levels();
        const QStringList tips{
            QStringLiteral("Installed in ") + levels + "/Pack1",
            QStringLiteral("Changed since installed in ") + levels + "/Pack2",
            QStringLiteral("Incomplete in ") + levels + "/Pack3: Install again to finish",
            QStringLiteral("Present in ") + levels + "/Pack4, not installed from this collection"};
        QList<QImage> pictures;
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(toolTipOf(f, row), tips[row]);
            QString spoken = tips[row];
            spoken[0] = spoken[0].toLower();
            spoken.replace(QStringLiteral("Install again"), QStringLiteral("install again"));
            QCOMPARE(line(f, row).data(Qt::AccessibleDescriptionRole).toString(), spoken);
            pictures << qvariant_cast<QIcon>(line(f, row).data(Qt::DecorationRole))
                            .pixmap(ui::MARK_IconSize())
                            .toImage();
        }
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                QVERIFY2(pictures[a] != pictures[b],
                         qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        QVERIFY(ticked(f, 0));
    }

    // A damaged record is told once, in a box of its own, and the entry counts as without one:
    // its folder, still the pack's, is taken as installed again.
    void aDamagedRecordIsToldOnce() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        frmMainForm* f = showWindow({entry("First", "Pack1", "D")});
        QTest::mouseClick(f->cmdInstall, Qt::LeftButton);
        REC_Store store(QDir::cleanPath(site.levels()));
        writeFile(store.folderPath() + QLatin1Char('/') +
                      QString::fromLatin1(REC_Store::listName(QStringLiteral("Pack1"))),
                  "Quillmere install record 1\npackage Pack1\nlevels /elsewhere\n");
        answerClick(QStringLiteral("OK"));
        for (int k = 0; k < 3; ++k) {
            QTest::mouseClick(f->cmdReset, Qt::LeftButton);
            QVERIFY(ticked(f, 0));
            QTest::qWait(20);
        }
        QCOMPARE(seenModals().size(), std::size_t(1));
        QCOMPARE(seenModals()[0].title, QStringLiteral("Install Records"));
        QVERIFY2(seenModals()[0].text.contains(QStringLiteral("another levels folder")),
                 qPrintable(seenModals()[0].text));
    }

    // Verify from the line's context menu, by mouse and by keyboard: its result in a message box.
    void verifyFromTheContextMenu() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        frmMainForm* f = showWindow({entry("First", "Pack1", "D"), entry("Second", "Pack2", "D")});
        QTest::mouseClick(f->cmdInstall, Qt::LeftButton);
        QVERIFY(ticked(f, 0));
        verifyThroughTheMenu(f, 0, QStringLiteral("mouse"));
        QCOMPARE(seenModals().back().title, QStringLiteral("Verify"));
        QVERIFY2(seenModals().back().text.contains(QStringLiteral("byte for byte")),
                 qPrintable(seenModals().back().text));

        writeFile(site.levels() + QStringLiteral("/Pack1/level1.map"), "map One"); // same size
        writeFile(site.levels() + QStringLiteral("/Pack1/saves/game.sav"), "saved");
        for (const QString& how : {QStringLiteral("menu"), QStringLiteral("shift+f10")}) {
            verifyThroughTheMenu(f, 0, how);
            const QString text = seenModals().back().text;
            QVERIFY2(text.contains(QStringLiteral("Pack1: changed level1.map")) &&
                         text.contains(QStringLiteral("Pack1: extra saves/")) &&
                         !text.contains(QStringLiteral("missing")),
                     qPrintable(text));
        }
        verifyThroughTheMenu(f, 1, QStringLiteral("mouse"));
        QVERIFY(seenModals().back().text.contains(QStringLiteral("not installed")));
        QCOMPARE(seenModals().size(), std::size_t(4));
        // The menu on another line leaves the selection where the keyboard left it.
        QCOMPARE(f->lstName->currentRow(), 0);
        QCOMPARE(f->txtName->text(), QStringLiteral("First"));
    }

    // Only the lines on the screen are looked up, also in a catalog of thousands.
    void onlyTheShownLinesAreLookedUp() {
        Site site;
        site.setUp(Site::standardConfig());
        QByteArray catalog;
        for (int k = 1; k <= 5000; ++k)
            catalog += QStringLiteral("Action,Level %1,Author,a@example.org,Good,Text.,Fine.,"
                                      "Pack%1,D\r\n")
                           .arg(k)
                           .toUtf8();
        writeFile(site.app() + QStringLiteral("/inputdat.txt"), catalog);
        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/Pack2")));
        QVERIFY(QDir().mkpath(site.app() + QStringLiteral("/Pack2")));
        QVERIFY(QDir().mkpath(site.levels() + QStringLiteral("/Pack5000")));
        QVERIFY(QDir().mkpath(site.app() + QStringLiteral("/Pack5000")));
        frmMainForm* f = frmMainForm::instance();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QApplication::processEvents();
        QCOMPARE(f->lstName->model()->rowCount(), 5000);
        QVERIFY(ticked(f, 1));
        const int lineHeight = f->lstName->visualRect(line(f, 0)).height();
        const int visible = f->lstName->viewport()->height() / lineHeight + 1;
        const int margin = 5;
        const int lookups = INS_InstalledMarks().lookupCount();
        QVERIFY2(lookups > 0 && lookups <= visible + margin,
                 qPrintable(QStringLiteral("%1 lookups for %2 lines").arg(lookups).arg(visible)));

        QTest::keyClick(f->lstName, Qt::Key_End);
        QApplication::processEvents();
        QVERIFY(ticked(f, 4999));
        QVERIFY(INS_InstalledMarks().lookupCount() <= 2 * (visible + margin));
        QCOMPARE(INS_InstalledMarks().resolutionCount(), 1);
    }
};

QUILL_TEST(ListMarksTest)
#include "ListMarksTest.moc"
