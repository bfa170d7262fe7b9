#pragma once
// The main window's list of names: a single-selection list box over a model of its lines, so
// that a list of 32,767 entries shares the records it shows and decodes only the names it
// shows. Its call sites use it as a list box: count, the current line, selecting a line, whether
// a line is selected. A program selection raises currentRowChanged exactly as a click or a key
// does; a click on the line that is already selected raises selectedLineClicked.
//
// Each line may carry a mark (an icon and a tooltip), kept apart from the lines themselves.
//
// For a screen reader the list is named by its caption and its count ("All Levels, 19 entries"),
// and each line may describe itself (the mark source's accessible description).

#include "core/GLBL_GlobalDeclarations.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QListView>
#include <QPointer>
#include <functional>

class NameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit NameListModel(QObject* parent = nullptr);

    // Replaces every line with the names of entries 1..count of `records` (line i shows entry
    // i + 1); marks are dropped. The model keeps its own copy of the array, which shares the
    // records (copy on write), so a list of 32,767 lines costs no memory of its own.
    void setLines(RecordArray records, int count);
    // A line shows at most this many characters of its text.
    void setShownLength(int length) { mShown = length; }
    // An icon and a tooltip for one line (an empty icon and text take the mark away).
    void setMark(int row, const QIcon& icon, const QString& toolTip);
    // Gives the decoration and the tooltip of a line without a mark of its own, asked when the
    // view asks for them, so that only the lines shown are worked out.
    using MarkSource = std::function<QVariant(int row, int role)>;
    void setMarkSource(MarkSource source) { mMarkSource = std::move(source); }
    // What the source gives may have changed: the view asks again for the lines it shows.
    void marksChanged();

    QString lineText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Mark {
        QIcon icon;
        QString toolTip;
    };
    RecordArray mRecords;
    int mCount = 0;
    QHash<int, Mark> mMarks;
    MarkSource mMarkSource;
    int mShown = 32767;
};

class QLabel;

class NameListBox : public QListView {
    Q_OBJECT
public:
    explicit NameListBox(QWidget* parent = nullptr);

    NameListModel* lines() const { return mModel; }

    int count() const;
    // The current line, -1 for none.
    int currentRow() const;
    // Makes a line current and selected (-1: none); raises currentRowChanged when it changes.
    void setCurrentRow(int row);
    bool isRowSelected(int row) const;
    // The text of a line as it is shown.
    QString lineText(int row) const { return mModel->lineText(row); }
    // The lines keep the order they were given in.
    bool isSortingEnabled() const { return false; }

    // The label that says what the list shows; with its text and the count it names the list.
    void setCaption(QLabel* caption);
    // Names the list afresh from its caption and count. It also happens by itself whenever the
    // lines are replaced, at once and again once the handler that replaced them has returned
    // (which may set the caption after filling the list).
    void updateAccessibleName();
    // "All Levels, 19 entries": the caption as it reads, and the count ("1 entry" for one).
    static QString AccessibleListName(const QString& caption, int count);

signals:
    void currentRowChanged(int row);
    void selectedLineClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    NameListModel* mModel;
    QPointer<QLabel> mCaption;
};
