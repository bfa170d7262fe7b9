/*
 * Shows a modal message box described by a style word and returns the number of the pressed
 * button. The text is first brought to LF line breaks and its overlong lines are cut. Then
 * separate bit fields of the style select the icon, the button set and the default button. The
 * button set becomes a list of button and result pairs, which serves to add the buttons, choose
 * the default and Esc buttons, and translate the click back into a result.
 */
#include "platform/gui/MsgBox.h"

#include "platform/gui/DialogIcons.h"
#include "platform/gui/ElidedText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {
constexpr int kLongestLine = 2000;
}

int16_t MsgBox(const QString& text, int32_t style, const QString& title) {
    QString shown = text;
    // CR LF must be replaced before lone CR, or each pair would turn into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Laying out one very long line takes seconds per box: any line longer than a screenful is
    // cut in its middle, whoever wrote it.
    if (shown.size() > kLongestLine) {
        QStringList lines = shown.split(QLatin1Char('\n'));
        for (QString& line : lines)
            if (line.size() > kLongestLine)
                line = gui::elideMiddle(line, kLongestLine);
        shown = lines.join(QLatin1Char('\n'));
    }

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    box.setAccessibleDescription(shown);
    // The icon field is compared as a whole because its values share bits: 48 is 16 + 32, so
    // testing single bits would take an exclamation for a stop.
    switch (style & 0x70) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    gui::DLG_DescribeIcon(box);

    struct Choice {
        QMessageBox::StandardButton button;
        int16_t result;
    };
    std::vector<Choice> choices;
    switch (style & 0x7) {
    case MB_OKCANCEL:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT},
                   {QMessageBox::Retry, IDRETRY},
                   {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        choices = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    for (const Choice& c : choices)
        box.addButton(c.button);
    // The third-button flag wins if both are set. An index beyond the button set falls back to the
    // first button: MB_YESNO + MB_DEFBUTTON3 gives index 2 of 2 buttons, so Yes is the default.
    const std::size_t defaultIndex = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    const Choice& def = choices[defaultIndex < choices.size() ? defaultIndex : 0];
    box.setDefaultButton(def.button);
    // Esc answers Cancel where there is one, else the only button.
    for (const Choice& c : choices)
        if (c.result == IDCANCEL || choices.size() == 1)
            box.setEscapeButton(box.button(c.button));

    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const Choice& c : choices)
        if (box.button(c.button) == clicked)
            return c.result;
    // Reached when the clicked button matches no choice. Callers can therefore get IDCANCEL even
    // from a set without a Cancel button, such as Yes/No.
    return choices.size() == 1 ? choices.front().result : IDCANCEL;
}
