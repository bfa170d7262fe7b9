// The search criteria window as a user meets it: its design, its lists, Clear, Cancel/Close,
// Esc, and the system close command.
#include "search/SearchFixture.h"
#include "support/TestRegistry.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "platform/gui/Twips.h"

#include <QApplication>

using namespace testsupport;
using namespace searchfixture;

namespace {
std::vector<CatalogRecord> catalog() {
    return {
        entry("Action", "Dragon Lair", "John Smith", "", "2"),
        entry("Action", "Drake", "Pete Stone", "", "10"),
        entry("action", "Dragonfly", "Ann Lee", "", "1"),
        entry("Action ", "Dune", "Sam", "", "10"),
        entry("Puzzle", "Boxes", "Cat", "", "2"),
    };
}

void clickCancel(frmSearchCriteria* f) {
    QTest::mouseClick(f->cmdCloseForm, Qt::LeftButton);
}

QWidget* focused() {
    QWidget* w = QApplication::focusWidget();
    // An editable drop-down's text box stands for the drop-down.
    if (w && qobject_cast<QComboBox*>(w->parentWidget()))
        return w->parentWidget();
    return w;
}
} // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetProgram();
        QVERIFY(mDir.isValid());
    }
    void cleanup() { resetProgram(); }

    // A criterion as long as a box holds, ending in a comma, searches without an error message.
    void aPastedCriterionAsLongAsABoxHoldsSearches() {
        startWithCatalog(mDir, catalog());
        int held = 0;
        search([&](frmSearchCriteria* f) {
            f->txtName->setFocus();
            f->txtName->insert(QString(32765, QLatin1Char('a')) + QStringLiteral(",,,"));
            held = static_cast<int>(f->txtName->text().size());
            QTest::keyClick(f->txtName, Qt::Key_Return);
        });
        QTRY_COMPARE(frmMainForm::instance()->lblSearchResults->text(),
                     QStringLiteral("Search Results"));
        QCOMPARE(held, 32766);
        QCOMPARE(seenModals().size(), std::size_t{1}); // the search window, no error message
    }

    // Reopened after OK (or Cancel, clicked with the focus on it), the window begins again at its
    // first input: a space typed at once goes into the category, never into a button.
    void reopensWithTheFocusOnTheFirstInput_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("after OK") << QStringLiteral("OK");
        QTest::newRow("after Cancel/Close") << QStringLiteral("Cancel/Close");
    }
    void reopensWithTheFocusOnTheFirstInput() {
        QFETCH(QString, button);
        startWithCatalog(mDir, catalog());
        for (int showing = 0; showing < 2; ++showing) {
            QWidget* first = nullptr;
            search([&](frmSearchCriteria* f) {
                // What takes the keys once the window is active (on the offscreen platform a
                // window shown again need not be activated at once).
                first = f->focusWidget();
                if (first && qobject_cast<QComboBox*>(first->parentWidget()))
                    first = first->parentWidget();
                QPushButton* pressed =
                    button == QLatin1String("OK") ? f->cmdApplyFilter : f->cmdCloseForm;
                pressed->setFocus();
                QTest::keyClick(pressed, Qt::Key_Space);
            });
            QCOMPARE(first, static_cast<QWidget*>(frmSearchCriteria::instance()->cboCategory));
        }
    }

    void windowMatchesItsDesign() {
        frmMainForm* main = startWithCatalog(mDir, catalog());
        QList<QWidget*> focusOrder;
        QWidget* firstFocus = nullptr;
        QRect placed;
        search([&](frmSearchCriteria* f) {
            // The answer may come before the window system has activated the window (a slow,
            // sanitized build shows it); the focus is the window's only once it is active.
            QVERIFY(QTest::qWaitForWindowActive(f));
            firstFocus = focused();
            placed = f->frameGeometry();
            for (int i = 0; i < 10; ++i) {
                focusOrder << focused();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            clickCancel(f);
        });
        frmSearchCriteria* f = frmSearchCriteria::instance();
        QCOMPARE(f->windowTitle(), QStringLiteral("Search/Filter Criteria"));
        QCOMPARE(f->size(), QSize(gui::toPixelsX(6165), gui::toPixelsY(3495)));
        QVERIFY(!f->windowIcon().isNull());

        const struct {
            QWidget* control;
            QRect twips;
            QString caption;
        } design[] = {
            {f->Label1, {120, 240, 1575, 255}, "Category"},
            {f->cboCategory, {1785, 240, 4155, 315}, {}},
            {f->Label8, {120, 600, 1575, 255}, "Name"},
            {f->txtName, {1785, 600, 3915, 285}, {}},
            {f->Label7, {120, 960, 1575, 255}, "Author"},
            {f->txtAuthor, {1785, 960, 3915, 285}, {}},
            {f->Label6, {120, 1320, 1575, 255}, "Author's Email"},
            {f->txtEmail, {1785, 1320, 3915, 285}, {}},
            {f->Label5, {120, 1680, 1575, 255}, "Rating"},
            {f->cboRating, {1800, 1680, 4155, 315}, {}},
            {f->Label4, {120, 2040, 1575, 255}, "Description"},
            {f->txtDescription, {1785, 2040, 3915, 285}, {}},
            {f->Label3, {120, 2400, 1575, 255}, "Review"},
            {f->txtReview, {1800, 2400, 3915, 285}, {}},
            {f->cmdApplyFilter, {120, 2880, 1695, 375}, "&OK"},
            {f->cmdClear, {2160, 2880, 1695, 375}, "C&lear"},
            {f->cmdCloseForm, {4200, 2880, 1695, 375}, "&Cancel/Close"},
        };
        for (const auto& d : design) {
            QCOMPARE(d.control->geometry(),
                     gui::twipsRect(d.twips.x(), d.twips.y(), d.twips.width(), d.twips.height()));
            if (auto* label = qobject_cast<QLabel*>(d.control)) {
                QCOMPARE(label->text(), d.caption);
                QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            } else if (auto* button = qobject_cast<QPushButton*>(d.control)) {
                QCOMPARE(button->text(), d.caption);
            }
        }
        QVERIFY(f->cmdApplyFilter->isDefault());
        QVERIFY(!f->cmdClear->isDefault() && !f->cmdCloseForm->isDefault());

        const QList<QWidget*> tabOrder = {
            f->cboCategory,    f->txtName,   f->txtAuthor,      f->txtEmail, f->cboRating,
            f->txtDescription, f->txtReview, f->cmdApplyFilter, f->cmdClear, f->cmdCloseForm};
        QCOMPARE(focusOrder, tabOrder);
        QCOMPARE(firstFocus, f->cboCategory);
        // Centred on the main window.
        QVERIFY(qAbs(placed.center().x() - main->frameGeometry().center().x()) <= 1);
        QVERIFY(qAbs(placed.center().y() - main->frameGeometry().center().y()) <= 1);
    }

    // The first placement comes before the window manager has framed the window: its frame is
    // then reckoned like the main window's, so that the first showing is centred as well.
    void theFirstPlacementReckonsWithTheFrame_data() {
        QTest::addColumn<QRect>("ownerOuter");
        QTest::addColumn<QSize>("ownerInner");
        QTest::addColumn<QSize>("outer"); // as the window system reports it so far
        QTest::addColumn<QPoint>("placed");
        const QSize inner(411, 233);
        QTest::newRow("no frames at all")
            << QRect(100, 50, 600, 400) << QSize(600, 400) << inner << QPoint(194, 133);
        QTest::newRow("not framed yet")
            << QRect(339, 186, 601, 412) << QSize(599, 387) << inner << QPoint(433, 263);
        QTest::newRow("framed") << QRect(339, 186, 601, 412) << QSize(599, 387) << QSize(413, 254)
                                << QPoint(433, 265);
        QTest::newRow("owner partly off the screen")
            << QRect(-10, -30, 300, 200) << QSize(298, 175) << inner << QPoint(-66, -59);
    }
    void theFirstPlacementReckonsWithTheFrame() {
        QFETCH(QRect, ownerOuter);
        QFETCH(QSize, ownerInner);
        QFETCH(QSize, outer);
        QFETCH(QPoint, placed);
        const QSize inner(411, 233);
        const QSize expected =
            frmSearchCriteria::ExpectedOuterSize(inner, outer, ownerInner, ownerOuter.size());
        QCOMPARE(ui::centredPosition(ownerOuter, expected), placed);
    }

    void listsHoldEachDistinctValueSorted() {
        startWithCatalog(mDir, catalog());
        Criteria shown;
        search([&](frmSearchCriteria* f) {
            shown = criteriaShown(f);
            clickCancel(f);
        });
        frmSearchCriteria* f = frmSearchCriteria::instance();
        const QStringList categories = listItems(f->cboCategory);
        QCOMPARE(categories.size(), 4); // letter case and a trailing space make their own items
        QCOMPARE(QSet<QString>(categories.begin(), categories.end()),
                 (QSet<QString>{"Action", "action", "Action ", "Puzzle"}));
        QCOMPARE(categories.last(), QStringLiteral("Puzzle"));
        QCOMPARE(listItems(f->cboRating), (QStringList{"1", "10", "2"})); // sorted as text
        QCOMPARE(shown.category, QString()); // the inputs start empty, lists or not
        QCOMPARE(shown.rating, QString());
        QCOMPARE(glProcStackCount, 0);
    }

    void clearEmptiesTheInputsAndKeepsTheLists() {
        startWithCatalog(mDir, catalog());
        Criteria afterClear{"x"};
        bool stillShown = false;
        search([&](frmSearchCriteria* f) {
            typeCriteria(f, {"Act", "n", "a", "e", "1", "d", "r"});
            f->cboRating->setCurrentIndex(2); // picked from the list
            QTest::mouseClick(f->cmdClear, Qt::LeftButton);
            afterClear = criteriaShown(f);
            stillShown = f->isVisible();
            clickCancel(f);
        });
        QCOMPARE(afterClear.category + afterClear.name + afterClear.author + afterClear.email +
                     afterClear.rating + afterClear.description + afterClear.review,
                 QString());
        QVERIFY(stillShown);
        frmSearchCriteria* f = frmSearchCriteria::instance();
        QCOMPARE(f->cboCategory->count(), 4);
        QCOMPARE(f->cboRating->count(), 3);
        QCOMPARE(mainListNames().size(), 5); // no search ran
    }

    // Cancel/Close and Esc hide the window; the main list stays and the inputs wait for the next
    // Search, which neither reloads the window nor rebuilds its lists.
    void cancelHidesAndKeepsEverything_data() {
        QTest::addColumn<bool>("pressEsc");
        QTest::newRow("Cancel/Close") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelHidesAndKeepsEverything() {
        QFETCH(bool, pressEsc);
        frmMainForm* main = startWithCatalog(mDir, catalog());
        search([](frmSearchCriteria* f) {
            typeInto(f->txtName, QStringLiteral("dragon"));
            QTest::keyClick(f->txtName, Qt::Key_Return);
        });
        QCOMPARE(mainListNames(), (QStringList{"Dragon Lair", "Dragonfly"}));
        frmSearchCriteria* loaded = frmSearchCriteria::instance();

        search([pressEsc](frmSearchCriteria* f) {
            typeCriteria(f, {"Puzzle", "box", {}, {}, "2"});
            if (pressEsc)
                QTest::keyClick(f->txtName, Qt::Key_Escape);
            else
                clickCancel(f);
        });
        QVERIFY(!loaded->isVisible());
        QCOMPARE(mainListNames(), (QStringList{"Dragon Lair", "Dragonfly"}));
        QCOMPARE(main->lblSearchResults->text(), QStringLiteral("Search Results"));

        std::vector<CatalogRecord> bigger = catalog();
        bigger.push_back(entry("Racing", "Kart", "Kim", "", "7"));
        setCatalog(bigger);
        Criteria shown;
        search([&](frmSearchCriteria* f) {
            shown = criteriaShown(f);
            clickCancel(f);
        });
        QCOMPARE(frmSearchCriteria::instance(), loaded); // the same window, not reloaded
        QCOMPARE(shown.category, QStringLiteral("Puzzle"));
        QCOMPARE(shown.name, QStringLiteral("box"));
        QCOMPARE(shown.rating, QStringLiteral("2"));
        QCOMPARE(loaded->cboCategory->count(), 4); // "Racing" is not listed before a reload
        QCOMPARE(glProcStackCount, 0);
    }

    // Typing into a drop-down never adds to its list; Enter there runs the search.
    void typingIntoADropDownAddsNoItem() {
        startWithCatalog(mDir, catalog());
        search([](frmSearchCriteria* f) {
            typeInto(f->cboCategory, QStringLiteral("Puz"));
            QTest::keyClick(f->cboCategory->lineEdit(), Qt::Key_Return);
        });
        frmSearchCriteria* f = frmSearchCriteria::instance();
        QVERIFY(!f->isVisible());
        QCOMPARE(mainListNames(), QStringList{"Boxes"});
        QCOMPARE(f->cboCategory->count(), 4);
        QCOMPARE(f->cboCategory->currentText(), QStringLiteral("Puz"));
    }

    // The close box (or Alt+F4) unloads the window: the inputs are gone and the next Search loads
    // it again, with lists built from the catalog as it is then.
    void systemCloseDiscardsTheInputs() {
        startWithCatalog(mDir, catalog());
        search([](frmSearchCriteria* f) {
            typeCriteria(f, {"Puzzle", "box"});
            f->close(); // what the window manager's close command does
        });
        QVERIFY(!frmSearchCriteria::isLoaded());
        QCOMPARE(mainListNames().size(), 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        std::vector<CatalogRecord> bigger = catalog();
        bigger.push_back(entry("Racing", "Kart", "Kim", "", "7"));
        setCatalog(bigger);
        Criteria shown{"x", "x"};
        QStringList categories;
        search([&](frmSearchCriteria* f) {
            shown = criteriaShown(f);
            categories = listItems(f->cboCategory);
            clickCancel(f);
        });
        QCOMPARE(shown.category, QString());
        QCOMPARE(shown.name, QString());
        QVERIFY(categories.contains(QStringLiteral("Racing")));
        QCOMPARE(seenModals().size(), std::size_t{2});
    }

    // A failing step of the load is reported under the window's name; after Ignore the load goes
    // on, and the window opens with what the lists hold.
    void loadFailureIsReportedAndTheWindowStillOpens() {
        startWithCatalog(mDir, catalog());
        giAllCount = 6; // one entry more than the catalog holds
        answerClicks({QStringLiteral("Ignore"), QStringLiteral("Ignore")});
        QStringList ratings;
        search([&](frmSearchCriteria* f) {
            ratings = listItems(f->cboRating);
            clickCancel(f);
        });
        QCOMPARE(seenModals().size(), std::size_t{3});
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(seenModals()[i].title, QStringLiteral("Program Runtime Error"));
            QVERIFY(seenModals()[i].text.contains(QStringLiteral("[frmSearchCriteria]Form_Load")));
        }
        QCOMPARE(seenModals()[2].title, QStringLiteral("Search/Filter Criteria"));
        QCOMPARE(ratings, (QStringList{"1", "10", "2"}));
        QCOMPARE(glProcStackCount, 0);
    }

private:
    QTemporaryDir mDir;
};

QUILL_TEST(SearchWindowTest)
#include "SearchWindowTest.moc"
