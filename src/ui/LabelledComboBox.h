#pragma once
// A drop-down combo box that a screen reader names by its label (the buddy QLabel beside it, or
// its accessible name), as every other field is named, and whose value is the text it holds.
// The toolkit's own description of a combo box takes its current text as its name on this
// platform, so a field named "Category" would be read out as whatever it happens to hold.

#include <QComboBox>

namespace ui {

class LabelledComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LabelledComboBox(QWidget* parent = nullptr);
};

} // namespace ui
