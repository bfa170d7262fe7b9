#include "ui/InstalledMark.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/INS_InstalledMarks.h"
#include "platform/Elements.h"
#include "platform/gui/ElidedText.h"
#include "ui/NameListBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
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

// The tick in that colour, or the clear picture for an invalid colour.
QPixmap drawMark(const QColor& colour, qreal ratio) {
    QPixmap pixmap(QSize(kMarkPixels, kMarkPixels) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (colour.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(2.0, 6.5);
        tick.lineTo(5.0, 9.5);
        tick.lineTo(10.0, 2.5);
        painter.drawPath(tick);
    }
    return pixmap;
}

QPixmap cachedMark(const QColor& colour, qreal ratio) {
    const QString key = QStringLiteral("quillmere-mark-%1-%2")
                            .arg(colour.isValid() ? colour.name(QColor::HexArgb) : QString())
                            .arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = drawMark(colour, ratio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

} // namespace

QSize MARK_IconSize() {
    return QSize(kMarkPixels, kMarkPixels);
}

QIcon MARK_Icon(bool installed) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // On the selected line the tick takes the colour of the selected text, so that it stands
    // out from the highlight as the name does.
    const QColor normal = installed ? kTickColour : QColor();
    const QColor selected =
        installed ? QGuiApplication::palette().color(QPalette::HighlightedText) : QColor();
    QIcon icon;
    icon.addPixmap(cachedMark(normal, ratio), QIcon::Normal);
    icon.addPixmap(cachedMark(selected, ratio), QIcon::Selected);
    return icon;
}

QIcon MARK_Decoration(const CatalogRecord& entry) {
    return MARK_Icon(INS_InstalledMarks().isInstalled(entry));
}

QVariant MARK_ToolTip(const CatalogRecord& entry) {
    const QString folder = INS_InstalledMarks().folderOf(entry);
    if (folder.isEmpty())
        return QVariant();
    const QFontMetrics metrics(QToolTip::font());
    const QString shown =
        metrics.elidedText(folder, Qt::ElideMiddle, metrics.averageCharWidth() * kToolTipChars);
    return QString(QStringLiteral("<p style='white-space:pre'>") +
                   (QStringLiteral("Installed in ") + shown).toHtmlEscaped() +
                   QStringLiteral("</p>"));
}

QVariant MARK_AccessibleDescription(const CatalogRecord& entry) {
    const QString folder = INS_InstalledMarks().folderOf(entry);
    if (folder.isEmpty())
        return QVariant();
    return QString(QStringLiteral("installed in ") + gui::shownValue(folder));
}

QString MARK_SpokenLine(const CatalogRecord& entry) {
    const QString name = gui::shownValue(entry.Name);
    const QString folder = INS_InstalledMarks().folderOf(entry);
    if (folder.isEmpty())
        return name;
    const QString levels = INS_InstalledMarks().levelsName();
    const QString here = QFileInfo(folder).fileName();
    return name + QStringLiteral(", installed in ") +
           gui::shownValue(levels.isEmpty() ? here : levels + QLatin1Char('\\') + here);
}

void MARK_Attach(NameListBox* list) {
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

} // namespace ui
