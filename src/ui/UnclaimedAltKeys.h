#pragma once
// An Alt+letter is an access key: when no control of the window claims it, it does nothing,
// rather than being typed into the field that has the focus.

class QWidget;

namespace ui {

// Keeps Alt+letter keys that no shortcut took out of these input widgets (and, for an editable
// combo box, out of its text field).
void ignoreUnclaimedAltKeys(QWidget* input);

} // namespace ui
