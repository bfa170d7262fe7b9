#include "platform/TextDecoding.h"

#include <QStringDecoder>

namespace platform {

namespace {
// 0x80..0x9F of Windows-1252. The five bytes that the code page leaves unassigned (81, 8D, 8F, 90,
// 9D) become the control character of the same number, as the Windows conversion does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QString decodeWindows1252(QByteArrayView bytes) {
    // Latin-1 everywhere but 0x80..0x9F: widen all at once, then mend the few bytes in that range.
    // Most values hold none of them, so a branch-free pass (which the compiler vectorises) looks
    // first and the mending pass runs only where needed.
    QString text = QString::fromLatin1(bytes);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    unsigned char any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= static_cast<unsigned char>((in[i] & 0xE0) == 0x80);
    if (!any)
        return text;
    QChar* out = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = in[i];
        if ((b & 0xE0) == 0x80)
            out[i] = QChar(kHighControls[b - 0x80]);
    }
    return text;
}

QString decodeItem(QByteArrayView item, bool utf8) {
    if (!utf8)
        return decodeWindows1252(item);
    // Only an item that begins with the bytes of U+FEFF needs the decoder that keeps the mark.
    if (!item.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(item);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(item);
}

QString decodeText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless, so that a sequence cut off at the end of the file counts as invalid; and without
    // BOM handling of its own: the mark was taken off above, a second one is a character.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Checked before decoding, so that a Windows-1252 file is not decoded twice: the failed
    // UTF-8 attempt would hold twice the file's size until the second decode was done.
    if (!view.isValidUtf8())
        return decodeWindows1252(bytes);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

} // namespace platform
