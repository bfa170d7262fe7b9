// The system.reg reader: any bytes as the prefix's store. Every key named in the file is opened,
// and every value named in it is asked for, first for its size, then with a buffer of that size
// and with one byte too few. The store is also indexed in ranges at once, which must give the
// index of a single pass.
#include "FuzzSupport.h"

#include "platform/Registry.h"
#include "platform/RegistryHive.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <vector>

using namespace fuzzsupport;
using namespace platform;

namespace {
// Asks for one value three ways: without a buffer for the size, with exactly that size, and with
// one byte less. A missing value is an ordinary outcome for a name paired with an arbitrary key;
// any other failure of the first call is a finding.
void queryValue(HKEY key, const QString& name) {
    uint32_t type = 0xffffffffu, size = 0;
    const int32_t status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return;
    check(status == ERROR_SUCCESS, "a value's size is reported", QString::number(status));
    check(size < (1u << 28), "a value's size is bounded by its file");
    // One byte more than the reported size, all filled with a marker. For a 4-byte value,
    // buffer[4] must still hold 0x5a after the read. The extra byte also keeps the buffer from
    // being empty when the size is 0.
    std::vector<char> buffer(size + 1, '\x5a');
    uint32_t got = size;
    uint32_t type2 = 0xffffffffu;
    check(RegQueryValueExA(key, name, nullptr, &type2, buffer.data(), &got) == ERROR_SUCCESS &&
              got == size && type2 == type,
          "a buffer of the reported size takes the value");
    check(buffer[size] == '\x5a', "nothing is written past the size");
    // An empty value has no smaller buffer to try: 0 - 1 would wrap to 4294967295.
    if (size > 0) {
        uint32_t small = size - 1;
        check(RegQueryValueExA(key, name, nullptr, nullptr, buffer.data(), &small) ==
                      ERROR_MORE_DATA &&
                  small == size,
              "a smaller buffer gives 234 and the size needed");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs on the first input alone, ahead of the registry calls below, so
    // these look for system.reg in the scratch folder.
    static const bool once = [] {
        qputenv("WINEPREFIX", scratchDir().toLocal8Bit());
        return true;
    }();
    (void)once;
    writeScratch(QStringLiteral("system.reg"), data, size);
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    {
        const QByteArray path = QFile::encodeName(scratchDir() + QStringLiteral("/system.reg"));
        const registry::Hive whole(::open(path.constData(), O_RDONLY), 0);
        const std::vector<uint64_t> expected = whole.index();
        // For 100 bytes the second argument becomes 50, 33 and 12. The floor of 1 matters for
        // inputs shorter than the divisor, where the division gives 0, the value that the
        // single-pass hive above uses.
        for (std::size_t ranges : {2, 3, 8}) {
            const registry::Hive split(::open(path.constData(), O_RDONLY),
                                       std::max<std::size_t>(size / ranges, 1));
            check(split.complete() == whole.complete() && split.win64() == whole.win64() &&
                      split.index() == expected,
                  "a store read in ranges has the index of one pass");
        }
    }

    QStringList keys = {QString(), QStringLiteral("Software"),
                        QStringLiteral("Software\\Quillmere")};
    QStringList values = {QString(), QStringLiteral("InstallPath")};
    static const QRegularExpression keyLine(QStringLiteral("^\\[([^\\]\\r\\n]*)\\]"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression valueLine(QStringLiteral("^\"([^\"\\r\\n]*)\"="),
                                              QRegularExpression::MultilineOption);
    // The cap counts the three fixed names, so at most nine come from the file. Backslashes are
    // doubled there and are halved to form the name to open: Software\\Wine becomes Software\Wine.
    for (auto it = keyLine.globalMatch(text); it.hasNext() && keys.size() < 12;)
        keys << it.next().captured(1).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    for (auto it = valueLine.globalMatch(text); it.hasNext() && values.size() < 12;)
        values << it.next().captured(1);

    for (const QString& name : values)
        queryValue(HKEY_LOCAL_MACHINE, name);
    for (const QString& keyName : keys) {
        HKEY key = 0;
        const int32_t status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_QUERY_VALUE, &key);
        if (status == ERROR_FILE_NOT_FOUND)
            continue;
        check(status == ERROR_SUCCESS, "a key opens or is missing", QString::number(status));
        for (const QString& name : values)
            queryValue(key, name);
        // An empty sub-key name on an open key may give a second handle. Closing it must leave the
        // first one open, since the next check still closes that successfully.
        HKEY sub = 0;
        if (RegOpenKeyExA(key, QString(), 0, KEY_QUERY_VALUE, &sub) == ERROR_SUCCESS)
            check(RegCloseKey(sub) == ERROR_SUCCESS, "a sub-key handle closes");
        check(RegCloseKey(key) == ERROR_SUCCESS, "an open key closes");
        check(RegCloseKey(key) == ERROR_INVALID_HANDLE, "a closed key is no longer known");
    }
    return 0;
}
