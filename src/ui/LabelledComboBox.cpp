/*
 * Describes a combo box to assistive tools. Constructing the first box registers a factory with
 * Qt's accessibility layer; when Qt later needs an interface for such a widget, the factory hands
 * it one that reads text, states and popup from the live box and keeps no copy of them.
 */
#include "ui/LabelledComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace ui {

namespace {

// Name from the label (QAccessibleWidget's rule: the accessible name, else the buddy label's
// text); value, states and actions as a combo box has them; the text field is its child.
class LabelledComboBoxAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboBoxAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        // Text typed into an editable box counts as its value, even when it matches no item of the
        // list.
        if (t == QAccessible::Value)
            return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text()
                                                                : combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.expandable = true;
        st.expanded = combo()->view() && combo()->view()->isVisible();
        // Derived from expanded, so that the two never both hold.
        st.collapsed = !st.expanded;
        st.editable = combo()->isEditable();
        st.hasPopup = true;
        return st;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        // Both actions toggle the popup: a second press closes what the first opened.
        if (actionName == showMenuAction() || actionName == pressAction()) {
            if (combo()->view() && combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* labelledComboBoxFactory(const QString& className, QObject* object) {
    // The cast below relies on this test; nullptr leaves other objects to Qt's other factories.
    if (className == QLatin1String(LabelledComboBox::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new LabelledComboBoxAccessible(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

LabelledComboBox::LabelledComboBox(QWidget* parent) : QComboBox(parent) {
    // The static's initialiser runs once, so later boxes do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(labelledComboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ui
