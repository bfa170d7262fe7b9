#pragma once
// The general message dialog: a text in a read-only box, an optional icon and up to three buttons
// whose captions come from the caption table. The caller talks to it only through the request
// fields of the error library; it reports the pressed button's caption number in giDlgResult.

#include "platform/gui/WindowTwips.h"
#include "ui/DialogLayout.h"
#include "ui/FormHolder.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmDlgErrMessage : public QDialog, public gui::KnownOuterSize {
    Q_OBJECT
public:
    // The first access loads the dialog (its Form_Load lays it out from the request fields).
    static frmDlgErrMessage* instance();
    static bool isLoaded();
    // Unloads the dialog, if loaded.
    static void unload();

    // The larger of two values (Null when neither is a number).
    static QVariant GetMaxValue(const QVariant& first, const QVariant& second);

    QPlainTextEdit* txtDialogMsg = nullptr;
    std::array<QPushButton*, 3> cmdDlgButton{};
    std::array<QLabel*, 5> img_DlgIcon{}; // 1 to 4 used

    void cmdDlgButton_Click(int16_t index);

    // Shows the dialog modally and returns the pressed button's caption number. A dialog whose
    // load could not lay it out (an invalid button configuration, or a load left after an
    // internal error before any button was shown) closes at once and returns 0. This, not a bare
    // exec(), is how the dialog is shown: it never leaves the user a window without a way out.
    int ShowModal();

    // The text as shown: lines joined by CR LF, the first indented by three spaces, the others
    // by four.
    const QString& displayText() const { return msDisplayText; }
    // The layout of the last load, in twips.
    const ui::DialogLayout& layoutTwips() const { return mLayout; }
    // The window's outer size in twips (borders and caption included), as the load set it.
    int windowWidthTwips() const override { return mLayout.windowWidth; }
    int windowHeightTwips() const override { return mLayout.windowHeight; }

protected:
    void reject() override;

private:
    friend class ui::FormHolder<frmDlgErrMessage>;
    using Holder = ui::FormHolder<frmDlgErrMessage>;
    frmDlgErrMessage();
    ~frmDlgErrMessage() override;

    // The colours of the window, its text box and its buttons, resolved once per load.
    struct DialogColours {
        QColor back;
        QColor fore;
        QColor buttonFace;
    };

    // The load, job by job, in the order it runs them.
    void Form_Load();
    void setDefaultMousePointer();
    QString composeDisplayText();
    // The number of buttons, or nothing when the positions do not fill from the left.
    static std::optional<int16_t> countButtons();
    static void reportInvalidConfiguration();
    ui::DialogLayout measureAndLayOut(int16_t buttonCount) const;
    DialogColours resolveColours() const;
    void setUpWindow(const DialogColours& colours);
    void showIcon();
    void setUpTextBox(const DialogColours& colours);
    void showButtons(int16_t count, const DialogColours& colours);
    void putFocusButtonFirst();

    QString GetNextLine(const std::optional<QString>& text = std::nullopt);
    bool anyButtonVisible() const;
    void restoreMousePointer();
    void closeWithoutAnswer();

    int16_t miSavedMousePointer = 0;
    QString msLineText;
    int32_t mlLineStart = 0;
    int32_t mlLineBreak = 0;

    QString msDisplayText;
    ui::DialogLayout mLayout;
    bool mLoadComplete = false;
    bool mPointerSet = false;
};
