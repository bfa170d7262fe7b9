#pragma once
// A running program with a catalog of our choosing: the main window loaded on an installation
// that holds only its cover picture, then the entries put into the catalog and the main list as
// the start-up does. Searches are made as a user makes them: click Search, type into the search
// window, press Enter or click a button.

#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "ui/frmMainForm.h"
#include "ui/frmSearchCriteria.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

namespace searchfixture {

inline CatalogRecord entry(const QString& category, const QString& name, const QString& author = {},
                           const QString& email = {}, const QString& rating = {},
                           const QString& description = {}, const QString& review = {}) {
    CatalogRecord r;
    r.Category = category;
    r.Name = name;
    r.Author = author;
    r.Email = email;
    r.Rating = rating;
    r.Description = description;
    r.Review = review;
    r.Package = name + QStringLiteral("_pkg");
    r.InstallMethod = QStringLiteral("D");
    return r;
}

// Replaces the catalog (the search window reads it when it loads, the filter at every search).
inline void setCatalog(const std::vector<CatalogRecord>& entries) {
    GLBL_ResetArray(gAllRecords);
    for (const CatalogRecord& r : entries)
        gAllRecords.push_back(r);
    giAllCount = static_cast<int16_t>(entries.size());
}

// Loads and shows the main window on `dir` (a cover picture and an empty catalog file), then
// lists `entries` as the whole catalog.
inline frmMainForm* startWithCatalog(const QTemporaryDir& dir,
                                     const std::vector<CatalogRecord>& entries) {
    QImage cover(8, 8, QImage::Format_RGB32);
    cover.fill(Qt::darkGreen);
    cover.save(dir.path() + QStringLiteral("/cover.bmp"), "BMP");
    testsupport::writeFile(dir.path() + QStringLiteral("/inputdat.txt"),
                           QByteArray()); // no entries
    gsAppPath = dir.path();
    frmMainForm* main = frmMainForm::instance();
    setCatalog(entries);
    GEN_CopyAllToResultRecords();
    GEN_CopyAllToListRecords();
    GEN_FillNameList();
    main->show();
    if (!QTest::qWaitForWindowExposed(main))
        QTest::qFail("the main window was not exposed", __FILE__, __LINE__);
    return main;
}

inline QStringList mainListNames() {
    QStringList names;
    NameListBox* list = frmMainForm::instance()->lstName;
    for (int i = 0; i < list->count(); ++i)
        names << list->lineText(i);
    return names;
}

// Clicks Search on the main window and lets `user` work the search window while it is shown.
inline void search(std::function<void(frmSearchCriteria*)> user) {
    testsupport::answerWith([user](QWidget* modal) {
        auto* form = qobject_cast<frmSearchCriteria*>(modal);
        if (!form) {
            testsupport::failAndClose(modal, QStringLiteral("Not the search window"));
            return;
        }
        user(form);
    });
    QTest::mouseClick(frmMainForm::instance()->cmdSearch, Qt::LeftButton);
}

// Replaces the text of a box by typing, as a user does after selecting what was there.
inline void typeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(box, static_cast<char>(c.unicode()));
        else // a letter without a key of its own, as an input method delivers it
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
inline void typeInto(QComboBox* box, const QString& text) {
    typeInto(box->lineEdit(), text);
}

// The seven inputs in window order: category, name, author, email, rating, description, review.
struct Criteria {
    Criteria(QString category_ = {}, QString name_ = {}, QString author_ = {}, QString email_ = {},
             QString rating_ = {}, QString description_ = {}, QString review_ = {})
        : category(std::move(category_)), name(std::move(name_)), author(std::move(author_)),
          email(std::move(email_)), rating(std::move(rating_)),
          description(std::move(description_)), review(std::move(review_)) {}
    QString category, name, author, email, rating, description, review;
};

inline void typeCriteria(frmSearchCriteria* f, const Criteria& c) {
    typeInto(f->cboCategory, c.category);
    typeInto(f->txtName, c.name);
    typeInto(f->txtAuthor, c.author);
    typeInto(f->txtEmail, c.email);
    typeInto(f->cboRating, c.rating);
    typeInto(f->txtDescription, c.description);
    typeInto(f->txtReview, c.review);
}

inline Criteria criteriaShown(frmSearchCriteria* f) {
    return {f->cboCategory->currentText(), f->txtName->text(),          f->txtAuthor->text(),
            f->txtEmail->text(),           f->cboRating->currentText(), f->txtDescription->text(),
            f->txtReview->text()};
}

inline QStringList listItems(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace searchfixture
