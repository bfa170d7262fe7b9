/*
 * Shows an array of records as a list, working out each line only when the view asks for it.
 * Filling the list swaps the array inside a model reset, which also makes the box rename itself
 * for screen readers from its caption and new count. Line data then comes from the array, shifted
 * by one element, and from marks set on a row or else the mark source. Selection changes, by
 * program or user, leave the box as plain row numbers.
 */
#include "ui/NameListBox.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

NameListModel::NameListModel(QObject* parent) : QAbstractListModel(parent) {}

void NameListModel::setLines(RecordArray records, int count) {
    beginResetModel();
    mRecords = std::move(records);
    // Element 0 is never shown, so an array of 20 elements gives at most 19 lines, even for a
    // count of 25. The empty array is handled apart because its size less one is no usable count.
    mCount = std::clamp(count, 0, static_cast<int>(mRecords.empty() ? 0 : mRecords.size() - 1));
    // Marks are keyed by row, so old ones would land on whatever entries now hold those rows.
    mMarks.clear();
    endResetModel();
}

void NameListModel::setMark(int row, const QIcon& icon, const QString& toolTip) {
    if (row < 0 || row >= rowCount())
        return;
    // With its mark removed, the row falls back to the mark source.
    if (icon.isNull() && toolTip.isEmpty())
        mMarks.take(row);
    else
        mMarks.insert(row, Mark{icon, toolTip});
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DecorationRole, Qt::ToolTipRole});
}

void NameListModel::marksChanged() {
    // An empty list has no first or last index to report.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1),
                         {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole,
                          Qt::AccessibleTextRole});
}

// Row 0 reads element 1. The const access keeps a mere read from detaching the shared array.
QString NameListModel::lineText(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    // A line shows at most what the name box holds: measuring a name of megabytes for the list
    // would stall the window for many seconds.
    return std::as_const(mRecords)[static_cast<std::size_t>(row) + 1].Name.left(mShown);
}

int NameListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a line has no children.
    return parent.isValid() ? 0 : mCount;
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return lineText(index.row());
    case Qt::AccessibleDescriptionRole:
    case Qt::AccessibleTextRole:
        return mMarkSource ? mMarkSource(index.row(), role) : QVariant();
    case Qt::DecorationRole:
    case Qt::ToolTipRole: {
        const auto mark = mMarks.constFind(index.row());
        // A row's own mark replaces the source for both roles, so a mark with only an icon shows
        // no tooltip at all.
        if (mark == mMarks.cend())
            return mMarkSource ? mMarkSource(index.row(), role) : QVariant();
        if (role == Qt::DecorationRole)
            return mark->icon.isNull() ? QVariant() : QVariant(mark->icon);
        return mark->toolTip.isEmpty() ? QVariant() : QVariant(mark->toolTip);
    }
    default:
        return {};
    }
}

NameListBox::NameListBox(QWidget* parent) : QListView(parent), mModel(new NameListModel(this)) {
    setModel(mModel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every line is one line of text in the same font: without this, showing the list lays out
    // the text of every line to learn its height.
    setUniformItemSizes(true);
    // The selection model comes from setModel above, so this must follow it; giving the view
    // another model later would lose this connection.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                emit currentRowChanged(current.isValid() ? current.row() : -1);
            });
    const auto renamed = [this] {
        updateAccessibleName();
        QMetaObject::invokeMethod(this, &NameListBox::updateAccessibleName, Qt::QueuedConnection);
    };
    connect(mModel, &QAbstractItemModel::modelReset, this, renamed);
    connect(mModel, &QAbstractItemModel::rowsInserted, this, renamed);
    connect(mModel, &QAbstractItemModel::rowsRemoved, this, renamed);
}

void NameListBox::setCaption(QLabel* caption) {
    mCaption = caption;
    updateAccessibleName();
}

void NameListBox::updateAccessibleName() {
    // The caption pointer turns null when its label is deleted, and the list then keeps its last
    // name.
    if (!mCaption)
        return;
    const QString name = AccessibleListName(mCaption->text(), count());
    // The queued second call often finds the name already right, and then changes nothing.
    if (name != accessibleName())
        setAccessibleName(name);
}

QString NameListBox::AccessibleListName(const QString& caption, int count) {
    // Both values go in with one call, so a "%2" inside the caption is not taken for a
    // placeholder. A count of 0 reads "0 entries".
    return QStringLiteral("%1, %2").arg(
        caption, count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count));
}

int NameListBox::count() const {
    return mModel->rowCount();
}

int NameListBox::currentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void NameListBox::setCurrentRow(int row) {
    const QModelIndex target = mModel->index(row);
    // A row of -1 or past the last line gives an invalid index, which clears both the selection
    // and the current line.
    if (target.isValid())
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

bool NameListBox::isRowSelected(int row) const {
    return row >= 0 && row < count() && selectionModel()->isRowSelected(row, QModelIndex());
}

// A click on the line that is already selected shows that entry again (the selection does not
// change, so no change signal comes).
void NameListBox::mousePressEvent(QMouseEvent* event) {
    const int rowBefore = currentRow();
    QListView::mousePressEvent(event);
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && rowBefore >= 0 && hit.isValid() &&
        hit.row() == rowBefore && currentRow() == rowBefore)
        emit selectedLineClicked();
}

// A Ctrl+click cannot take the selection away: whenever the list has lines, exactly one is
// selected.
QItemSelectionModel::SelectionFlags NameListBox::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    // A press on empty space has an invalid index and keeps the base class's answer, since there
    // is no line to select instead.
    if (index.isValid() && (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}
