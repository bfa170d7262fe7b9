#include "ui/UnclaimedAltKeys.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

namespace ui {

namespace {

// The access keys of the window's buttons are shortcuts and are handled before the key reaches
// the focused field; what arrives there with Alt held (and without Ctrl, which AltGr may bring)
// is an access key that nothing has.
class UnclaimedAltKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers held = key->modifiers();
            if ((held & Qt::AltModifier) && !(held & Qt::ControlModifier) &&
                !key->text().isEmpty() && key->text().at(0).isPrint())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

UnclaimedAltKeyFilter* filterFor(QWidget* input) {
    return new UnclaimedAltKeyFilter(input);
}

} // namespace

void ignoreUnclaimedAltKeys(QWidget* input) {
    input->installEventFilter(filterFor(input));
    if (auto* combo = qobject_cast<QComboBox*>(input); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(filterFor(combo->lineEdit()));
}

} // namespace ui
