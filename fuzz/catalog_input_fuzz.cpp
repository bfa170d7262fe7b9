// The sequential input of catalog items: any bytes as a catalog file, read item by item the way
// the catalog reader does (EOF test, then Input), through the real file statements.
#include "FuzzSupport.h"

#include "platform/FileStatements.h"
#include "platform/RuntimeError.h"
#include "platform/TextDecoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace fuzzsupport;

namespace {
bool isLineEnd(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = writeScratch(QStringLiteral("catalog.txt"), data, size);
    const QString text = platform::decodeText(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    const int16_t number = platform::FreeFile();
    check(number == 1, "every file is closed between inputs");
    platform::OpenForInput(path, number);
    platform::SequentialText memory(text);

    // Every item but the trailing empty one consumes at least one character.
    const qsizetype bound = text.size() + 2;
    qsizetype items = 0;
    QString item, again;
    while (!platform::Eof(number)) {
        check(++items <= bound, "reading makes progress");
        platform::Input(number, item);
        check(!memory.atEnd(), "the file and its text end together");
        memory.readItem(again);
        check(item == again, "the file reads as its decoded text", item);
        const bool quoted = text.contains(QLatin1Char('"'));
        if (!quoted) {
            check(!item.contains(QLatin1Char(',')), "an unquoted item holds no comma", item);
            check(std::none_of(item.begin(), item.end(), isLineEnd),
                  "an unquoted item holds no line end", item);
            check(item.isEmpty() || (!isBlank(item.front()) && !isBlank(item.back())),
                  "an unquoted item is trimmed", item);
        }
    }
    check(memory.atEnd(), "the text ends with the file");
    // At the end, Input either gives the one empty item a closing comma leaves, or error 62.
    try {
        platform::Input(number, item);
        check(item.isEmpty(), "the item after the end is empty");
        try {
            platform::Input(number, item);
            fail("a second read past the end raises");
        } catch (const platform::RuntimeError& e) {
            check(e.number() == platform::ERR_INPUT_PAST_END, "past the end is error 62");
        }
    } catch (const platform::RuntimeError& e) {
        check(e.number() == platform::ERR_INPUT_PAST_END, "past the end is error 62");
    }
    platform::Close(number);
    return 0;
}
