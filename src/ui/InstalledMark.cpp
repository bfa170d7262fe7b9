#include "ui/InstalledMark.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/INS_InstalledMarks.h"
#include "platform/Elements.h"
#include "platform/gui/ElidedText.h"
#include "platform/gui/MsgBox.h"
#include "ui/NameListBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace ui {

namespace {

// The longest folder text a tooltip shows, in widths of an average character.
constexpr int kToolTipChars = 140;
const QColor kTickColour(0x2e, 0x8b, 0x3e);
const QColor kIncompleteColour(0xc0, 0x6a, 0x00);
const QColor kChangedColour(0xb0, 0x30, 0x30);
const QColor kForeignColour(0x60, 0x68, 0x78);

// Draws the lines as the list always does, the mark in front of the name, but keeps each line as
// tall as its text alone (or the mark, if that is taller): the style would add room around any
// picture, and the list would show fewer lines than before.
class MarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem text = option;
        initStyleOption(&text, index);
        text.features &= ~QStyleOptionViewItem::HasDecoration;
        text.icon = QIcon();
        text.decorationSize = QSize();
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const int textHeight =
            style->sizeFromContents(QStyle::CT_ItemViewItem, &text, QSize(), widget).height();
        size.setHeight(qMax(textHeight, option.decorationSize.height()));
        return size;
    }
};

// The decoration or the tooltip of one line of the main list.
QVariant lineMark(int row, int role) {
    if (row < 0 || row >= giListCount || row + 1 >= static_cast<int>(gListRecords.size()))
        return QVariant();
    const CatalogRecord& entry = platform::element(gListRecords, row + 1);
    if (role == Qt::DecorationRole)
        return MARK_Decoration(entry);
    if (role == Qt::AccessibleDescriptionRole)
        return MARK_AccessibleDescription(entry);
    if (role == Qt::AccessibleTextRole)
        return MARK_SpokenLine(entry);
    return MARK_ToolTip(entry);
}

// The state's picture in that colour, or the clear picture for an invalid colour or None. Each
// state has its own shape, so that none is told by its colour alone.
QPixmap drawMark(REC_MarkState state, const QColor& colour, qreal ratio) {
    QPixmap pixmap(QSize(kMarkPixels, kMarkPixels) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (!colour.isValid() || state == REC_MarkState::None)
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(2.0, 6.5);
    tick.lineTo(5.0, 9.5);
    tick.lineTo(10.0, 2.5);
    switch (state) {
    case REC_MarkState::Installed:
        painter.drawPath(tick);
        break;
    case REC_MarkState::Changed:
        painter.drawPath(tick);
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(1.5, 1.5), QPointF(10.5, 10.5));
        break;
    case REC_MarkState::Incomplete: {
        const QRectF ring(2.0, 2.0, 8.0, 8.0);
        painter.drawEllipse(ring);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawPie(ring, 90 * 16, 180 * 16);
        break;
    }
    case REC_MarkState::Foreign:
        painter.setPen(QPen(colour, 1.5));
        painter.drawRect(QRectF(2.5, 2.5, 7.0, 7.0));
        break;
    case REC_MarkState::None:
        break;
    }
    return pixmap;
}

QColor colourOf(REC_MarkState state) {
    switch (state) {
    case REC_MarkState::Installed:
        return kTickColour;
    case REC_MarkState::Incomplete:
        return kIncompleteColour;
    case REC_MarkState::Changed:
        return kChangedColour;
    case REC_MarkState::Foreign:
        return kForeignColour;
    case REC_MarkState::None:
        break;
    }
    return QColor();
}

QPixmap cachedMark(REC_MarkState state, const QColor& colour, qreal ratio) {
    const QString key = QStringLiteral("quillmere-mark-%1-%2-%3")
                            .arg(int(state))
                            .arg(colour.isValid() ? colour.name(QColor::HexArgb) : QString())
                            .arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = drawMark(state, colour, ratio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// The words of the state before the folder, and after it.
struct StateWords {
    QString before;
    QString after;
};
StateWords wordsOf(REC_MarkState state) {
    switch (state) {
    case REC_MarkState::Installed:
        return {QStringLiteral("Installed in "), QString()};
    case REC_MarkState::Incomplete:
        return {QStringLiteral("Incomplete in "), QStringLiteral(": Install again to finish")};
    case REC_MarkState::Changed:
        return {QStringLiteral("Changed since installed in "), QString()};
    case REC_MarkState::Foreign:
        return {QStringLiteral("Present in "),
                QStringLiteral(", not installed from this collection")};
    case REC_MarkState::None:
        break;
    }
    return {};
}

// The state's sentence about `folder` (already shortened); an incomplete entry whose folder is not
// there (a first install that was stopped) says so without one.
QString stateText(REC_MarkState state, const QString& folder) {
    if (state == REC_MarkState::Incomplete && folder.isEmpty())
        return QStringLiteral("Incomplete: Install again to finish");
    const StateWords words = wordsOf(state);
    return words.before + folder + words.after;
}

// The state's sentence as a screen reader says it, in lower case.
QString spokenState(REC_MarkState state, const QString& folder) {
    QString text = stateText(state, folder);
    text[0] = text[0].toLower();
    text.replace(QStringLiteral(": Install again"), QStringLiteral(": install again"));
    return text;
}

} // namespace

QSize MARK_IconSize() {
    return QSize(kMarkPixels, kMarkPixels);
}

QIcon MARK_Icon(REC_MarkState state) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // On the selected line the mark takes the colour of the selected text, so that it stands
    // out from the highlight as the name does.
    const QColor normal = colourOf(state);
    const QColor selected = state != REC_MarkState::None
                                ? QGuiApplication::palette().color(QPalette::HighlightedText)
                                : QColor();
    QIcon icon;
    icon.addPixmap(cachedMark(state, normal, ratio), QIcon::Normal);
    icon.addPixmap(cachedMark(state, selected, ratio), QIcon::Selected);
    return icon;
}

QIcon MARK_Decoration(const CatalogRecord& entry) {
    return MARK_Icon(INS_InstalledMarks().markOf(entry));
}

QVariant MARK_ToolTip(const CatalogRecord& entry) {
    const REC_MarkState state = INS_InstalledMarks().markOf(entry);
    if (state == REC_MarkState::None)
        return QVariant();
    const QString folder = INS_InstalledMarks().folderOf(entry);
    const QFontMetrics metrics(QToolTip::font());
    const QString shown =
        metrics.elidedText(folder, Qt::ElideMiddle, metrics.averageCharWidth() * kToolTipChars);
    return QString(QStringLiteral("<p style='white-space:pre'>") +
                   stateText(state, shown).toHtmlEscaped() + QStringLiteral("</p>"));
}

QVariant MARK_AccessibleDescription(const CatalogRecord& entry) {
    const REC_MarkState state = INS_InstalledMarks().markOf(entry);
    if (state == REC_MarkState::None)
        return QVariant();
    const QString folder = INS_InstalledMarks().folderOf(entry);
    return spokenState(state, folder.isEmpty() ? QString() : gui::shownValue(folder));
}

namespace {

// The list's context menu, from the mouse on a line or from the keyboard (the Menu key,
// Shift+F10) on the current line: "Verify" for that line's entry.
class LineMenu : public QObject {
public:
    explicit LineMenu(NameListBox* list) : QObject(list), mList(list) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu) {
            const auto* menu = static_cast<QContextMenuEvent*>(event);
            if (menu->reason() == QContextMenuEvent::Mouse && watched == mList->viewport()) {
                const QModelIndex index = mList->indexAt(menu->pos());
                if (index.isValid())
                    show(index.row(), menu->pos());
            } else {
                showForCurrent();
            }
            return true;
        }
        if (event->type() == QEvent::KeyPress && watched == mList) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
                showForCurrent();
                return true;
            }
        }
        return false;
    }

private:
    void showForCurrent() {
        const int row = mList->currentRow();
        if (row < 0)
            return;
        const QModelIndex index = mList->model()->index(row, 0);
        mList->scrollTo(index);
        show(row, mList->visualRect(index).bottomLeft());
    }

    void show(int row, const QPoint& at) {
        QMenu menu(mList);
        QAction* verify = menu.addAction(QStringLiteral("&Verify"));
        if (menu.exec(mList->viewport()->mapToGlobal(at)) == verify)
            MARK_VerifyLine(mList, row);
    }

    NameListBox* mList;
};

} // namespace
QString MARK_SpokenLine(const CatalogRecord& entry) {
    const QString name = gui::shownValue(entry.Name);
    const REC_MarkState state = INS_InstalledMarks().markOf(entry);
    if (state == REC_MarkState::None)
        return name;
    const QString folder = INS_InstalledMarks().folderOf(entry);
    const QString levels = INS_InstalledMarks().levelsName();
    const QString here = QFileInfo(folder).fileName();
    const QString shown =
        folder.isEmpty()
            ? QString()
            : gui::shownValue(levels.isEmpty() ? here : levels + QLatin1Char('\\') + here);
    return name + QStringLiteral(", ") + spokenState(state, shown);
}

void MARK_Attach(NameListBox* list) {
    new LineMenu(list);
    list->setIconSize(MARK_IconSize());
    list->setItemDelegate(new MarkDelegate(list));
    list->lines()->setMarkSource(lineMark);
    QObject::connect(list->lines(), &QAbstractItemModel::modelReset, list,
                     [] { INS_InstalledMarks().refresh(); });
}

void MARK_Refresh(NameListBox* list) {
    INS_InstalledMarks().refresh();
    list->lines()->marksChanged();
}

void MARK_VerifyLine(NameListBox* list, int row) {
    if (row < 0 || row >= giListCount || row + 1 >= static_cast<int>(gListRecords.size()))
        return;
    const CatalogRecord& entry = platform::element(gListRecords, row + 1);
    if (entry.InstallMethod != QLatin1String("D")) {
        MsgBox(QStringLiteral("%1 is installed by its own installer program, so there are no "
                              "files to verify.")
                   .arg(gui::shownValue(entry.Name)),
               MB_OK | MB_ICONINFORMATION, QStringLiteral("Verify"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CInstalledMarks::Verification verification = INS_InstalledMarks().verify(entry);
    QApplication::restoreOverrideCursor();
    MsgBox(verification.text,
           MB_OK | (verification.matches ? MB_ICONINFORMATION : MB_ICONEXCLAMATION),
           QStringLiteral("Verify"));
    // What Verify saw may differ from the mark shown before it.
    MARK_Refresh(list);
}

} // namespace ui
