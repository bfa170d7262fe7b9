// The message dialog: its layout arithmetic on any measured sizes and options, and its line
// splitting on any message, through a real load of the dialog (offscreen). A message box that the
// load raises (an overflow in the layout, an invalid button set) is answered with Esc at once, as
// a user would, so that nothing waits; the display text is built before the layout and is checked
// every time.
#include "FuzzApplication.h"
#include "FuzzSupport.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "platform/RuntimeError.h"
#include "ui/DialogLayout.h"
#include "ui/frmDlgErrMessage.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace fuzzsupport;

namespace {

int gModalsAnswered = 0;

// Rejects every modal window other than the message dialog itself as soon as it shows.
class Answerer : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && !qobject_cast<frmDlgErrMessage*>(watched)) {
                ++gModalsAnswered;
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            }
        }
        return false;
    }
};

// The display text by the dialog's rules, written out independently.
QString expectedDisplayText(const QString& message) {
    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = message.indexOf(QLatin1Char('\r'), start);
        if (cr < 0) {
            lines << message.mid(start);
            break;
        }
        lines << message.mid(start, cr - start);
        start = cr + 1;
        if (start < message.size() && message[start] == QLatin1Char('\n'))
            ++start;
    }
    QString shown;
    for (const QString& line : lines) {
        if (line == QString(QChar(0)))
            break; // a line that is the end marker ends the text
        shown += QStringLiteral("    ") + line + QStringLiteral("\r\n");
    }
    return shown.mid(1, shown.size() - 3);
}

template <class T> T take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = std::min(sizeof(T), size);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void fuzzLayout(const uint8_t* data, size_t size) {
    ui::DialogLayoutInput in;
    in.textWidth = take<uint32_t>(data, size) % 4000000 / 16.0;
    in.textHeight = take<uint32_t>(data, size) % 4000000 / 16.0;
    in.mHeight = take<uint16_t>(data, size) % 8000 / 8.0;
    const uint8_t flags = take<uint8_t>(data, size);
    in.buttonCount = flags % 4;
    in.icon = (flags & 0x04) ? 1 + (flags >> 5) % 4 : 0;
    in.noMargin = (flags & 0x08) ? -1 : 0;
    in.sideButtons = (flags & 0x10) ? 1 : 0;
    // A screen of 24 to 480 dots per inch.
    const uint16_t dpi = 24 + take<uint16_t>(data, size) % 457;
    in.twipsPerPixelX = 1440.0 / dpi;
    in.twipsPerPixelY = 1440.0 / (24 + take<uint16_t>(data, size) % 457);
    ui::DialogLayout L;
    try {
        L = ui::DLG_ComputeLayout(in);
    } catch (const platform::RuntimeError& e) {
        check(e.number() == platform::ERR_OVERFLOW, "the layout fails only by overflow");
        return;
    }
    const QString d =
        QStringLiteral("w %1 h %2 flags %3").arg(in.textWidth).arg(in.textHeight).arg(flags);
    check(L.textWidth >= 1200 && L.textWidth <= 6600 + 6600 && L.textHeight >= 480,
          "the text box has its minimum size", d);
    check(L.textLeft >= 0 && L.textTop >= 0 && L.textLeft + L.textWidth <= L.innerWidth &&
              L.textTop + L.textHeight <= L.innerHeight,
          "the text box lies inside the window", d);
    for (int i = 0; i < in.buttonCount; ++i) {
        // The left button of a row of three may start 60 before the inner area, and with no
        // margin the row reaches 60 below it: both are the dialog's own design.
        check(L.buttonLeft[i] >= -60 && L.buttonLeft[i] + ui::kDlgButtonWidth <= L.innerWidth &&
                  L.buttonTop[i] >= 0 &&
                  L.buttonTop[i] + ui::kDlgButtonHeight <= L.innerHeight + 60,
              "a button lies inside the window", d);
        if (i > 0 && in.sideButtons == 0)
            check(L.buttonLeft[i] >= L.buttonLeft[i - 1] + ui::kDlgButtonWidth,
                  "buttons in a row do not overlap", d);
        if (i > 0 && in.sideButtons != 0)
            check(L.buttonTop[i] >= L.buttonTop[i - 1], "buttons in a column go down", d);
    }
    check(L.windowWidth > L.innerWidth && L.windowHeight > L.innerHeight,
          "the window is larger than its inner area", d);
}

void fuzzDisplayText(const uint8_t* data, size_t size) {
    ensureApplication<Answerer>();
    const uint8_t flags = take<uint8_t>(data, size);
    gsDlgTitle = QStringLiteral("Program Runtime Error");
    gsDlgMessage =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    giDlgIcon = (flags & 0x04) ? 1 + (flags >> 5) % 4 : 0;
    static const int16_t combos[][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {3, 4, 5},
                                        {0, 4, 0}, {3, 0, 5}, {5, 6, 7}, {2, 0, 0}};
    const auto& b = combos[(flags & 0x03) | ((flags & 0x80) ? 4 : 0)];
    giDlgButton = {b[0], b[1], b[2]};
    giDlgFocusButton = 0;
    giDlgNoMargin = (flags & 0x08) ? -1 : 0;
    giDlgSideButtons = (flags & 0x10) ? 1 : 0;

    frmDlgErrMessage* dialog = frmDlgErrMessage::instance();
    check(dialog->displayText() == expectedDisplayText(gsDlgMessage),
          "the display text follows the line rules", dialog->displayText());
    frmDlgErrMessage::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    if (data[0] & 1)
        fuzzLayout(data + 1, size - 1);
    else
        fuzzDisplayText(data + 1, size - 1);
    return 0;
}
