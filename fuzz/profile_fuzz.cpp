// The profile reader: any bytes as the INI file. The first input byte picks the buffer size and
// the query; the query's section and key are also taken from the file's own lines, so that lookups
// that find something are reached as often as ones that do not.
#include "FuzzSupport.h"

#include "platform/Profile.h"
#include "platform/TextDecoding.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace fuzzsupport;

namespace {
void query(const QString& section, const QString& key, int32_t size, const QString& path) {
    static const QString defaultValue = QStringLiteral("default   ");
    const QString before = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    QString buffer = before;
    const int32_t count =
        platform::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
    if (size <= 0) {
        check(count == 0 && buffer == before, "no buffer, nothing copied");
        return;
    }
    check(count >= 0 && count <= size - 1, "at most size - 1 characters copied");
    check(buffer.size() > count && buffer.at(count) == QChar(0), "the value ends with NUL");
    if (count + 1 < before.size())
        check(QStringView(buffer).sliced(count + 1) == QStringView(before).sliced(count + 1),
              "the rest of the buffer is kept", buffer);
    const QStringView value = QStringView(buffer).first(count);
    check(!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')),
          "a value holds no line end", value.toString());
    // Asking again gives the same answer (nothing is cached or changed by reading).
    QString second = before;
    check(platform::GetPrivateProfileStringA(section, key, defaultValue, second, size, path) ==
                  count &&
              second == buffer,
          "the same query gives the same answer");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const QString path = writeScratch(QStringLiteral("Quillmere.INI"), data + 1, size - 1);
    const QString text = platform::decodeText(QByteArray::fromRawData(
        reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));

    const int32_t sizes[] = {0, 1, 2, 5, 16, 255, 256, 1024, 32767, -1};
    const int32_t bufferSize = sizes[control % 10];

    // The program's own queries, then names taken from the file.
    query(QStringLiteral("RegPath"), QStringLiteral("PATHKEY"), bufferSize, path);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")));
    QString section = QStringLiteral("RegPath");
    int asked = 0;
    for (const QString& line : lines) {
        if (asked >= 8)
            break;
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            section = t.mid(1, t.lastIndexOf(QLatin1Char(']')) - 1);
            if ((control & 0x10) != 0)
                section = section.toUpper();
        } else if (const qsizetype eq = t.indexOf(QLatin1Char('=')); eq >= 0) {
            query(section, t.left(eq), bufferSize, path);
            ++asked;
        }
    }
    return 0;
}
