// The floor of the start-up figure that shows the program's own window: the catalog file given as
// its argument is read into fresh anonymous memory and split into lines lazily (FloorLines.h),
// and the window is the program's main window, built by the program's own code. Run from a copy
// inside an installation whose catalog is empty, it starts as the program does (the same
// pictures, title, texts, layout and fonts), then puts the lazily split lines in the main list,
// selects the first and shows that entry's values in the detail boxes, as the first screen does;
// it ends as the start-up harness does, once its event loop is idle after the show. Nothing
// checks the catalog's entries, and every line shows the clear picture the program's list shows
// before an entry with no installed mark, without looking for one.
#include "core/GEN_Main.h"
#include "platform/gui/ProgramIcon.h"
#include "ui/InstalledMark.h"
#include "ui/UI_InstallWindows.h"
#include "ui/frmMainForm.h"

#include "FloorLines.h"
#include "IdleExit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The lines, each with the clear picture before its name.
class UnmarkedLines : public bench::LazyLines {
public:
    using LazyLines::LazyLines;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DecorationRole && index.isValid())
            return mClear;
        return LazyLines::data(index, role);
    }

private:
    QIcon mClear = ui::MARK_Icon(REC_MarkState::None);
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setWindowIcon(gui::programIcon());
    const auto [data, size] = bench::readAnonymous(argc > 1 ? argv[1] : "inputdat.txt");
    if (size == 0)
        return 1;
    UI_InstallWindows();
    Main();
    frmMainForm* form = frmMainForm::instance();
    UnmarkedLines lines(data, size);
    form->lstName->setModel(&lines);
    lines.fetchMore({}); // the first block of lines, so that the first line can be selected
    form->lstName->selectionModel()->setCurrentIndex(lines.index(0),
                                                     QItemSelectionModel::ClearAndSelect);
    const std::array<QString, 9> first = bench::valuesOfLine(data, data + size);
    const std::pair<QLineEdit*, QString> boxes[] = {{form->txtCategory, first[0]},
                                                    {form->txtName, first[1]},
                                                    {form->txtAuthor, first[2]},
                                                    {form->txtEmail, first[3]},
                                                    {form->txtRating, first[4]}};
    for (const auto& [box, value] : boxes) {
        box->setText(value);
        box->setCursorPosition(0);
    }
    const int shown = form->txtName->maxLength();
    form->txtDescription->setPlainText(first[5].left(shown));
    form->txtReview->setPlainText(first[6].left(shown));
    bench::exitWhenIdle();
    return QApplication::exec();
}
