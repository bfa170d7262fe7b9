#include "core/GEN_CatalogReader.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"
#include "platform/FileStatements.h"
#include "platform/LargePages.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <array>

// Every statement runs under the protocol, so Retry runs that statement again and Ignore goes on
// with the next one. Reading the nine values of an entry is one statement: the values are stored
// into the nine variables as they are read, so when the read runs out of characters the variables
// it reached hold the new values and the others keep the previous entry's; Ignore then stores
// that mixture (one report per failed entry). The variables live for the whole call.
//
// A value is kept as its place in the file's bytes (CatalogText.h), which stay in memory as long
// as a record refers to them; the file itself is closed at the end as always.
void GEN_FillAllRecordsArray() {
    errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"),
                       QStringLiteral("GEN_FillAllRecordsArray"));
    int16_t fileNumber = 0;
    bool opened = false; // set once the open has succeeded
    CatalogSource source;
    std::array<CatalogText, kFileFieldCount> values; // Category ... InstallMethod, in file order

    p.run([&] {
        p.statement([&] { giAllCount = 0; });
        p.statement([&] { GLBL_ResetArray(gAllRecords); });
        p.statement([&] {
            fileNumber = platform::FreeFile();
            platform::OpenForInput(gsAppPath + QStringLiteral("\\inputdat.txt"), fileNumber);
            opened = true;
            const platform::SequentialText& file = platform::OpenFileText(fileNumber);
            source = CatalogSource(file.bytes(), file.isUtf8());
            // Room for as many entries as the file could hold (nine values need at least nine
            // bytes), up to the most the count can reach, so the array is not moved as it grows.
            const qint64 most = platform::Lof(fileNumber) / 9 + 2;
            gAllRecords.reserve(platform::slotsFor(std::min<qint64>(most, 32768) - 1));
            platform::preferLargePages(gAllRecords.data(),
                                       gAllRecords.capacity() * sizeof(CatalogRecord));
        });
        // A file that was never opened (the open failed and was ignored) has no characters left,
        // so the loop ends at once instead of reporting the same failure for ever.
        while (p.test([&] { return opened && !platform::Eof(fileNumber); })) {
            p.statement([&] { giAllCount = platform::add16(giAllCount, 1); });
            p.statement([&] {
                platform::SequentialText& file = platform::OpenFileReader(fileNumber);
                for (CatalogText& value : values) {
                    const platform::ItemSpan span = file.readSpan();
                    value = source.piece(span.start, span.length);
                }
            });
            p.statement([&] { gAllRecords.resize(platform::slotsFor(giAllCount)); });
            // Storing a value cannot fail once the entry's element exists, so the nine stores
            // are then one step; otherwise each store is a statement of its own, and each one
            // reports its failure.
            if (giAllCount >= 0 && static_cast<std::size_t>(giAllCount) < gAllRecords.size()) {
                p.statement([&] {
                    CatalogRecord& record = platform::elementToChange(gAllRecords, giAllCount);
                    for (std::size_t f = 0; f < kFileFieldCount; ++f)
                        record.*(kCatalogFields[f].field) = values[f];
                });
                continue;
            }
            for (std::size_t f = 0; f < kFileFieldCount; ++f)
                p.statement([&] {
                    platform::elementToChange(gAllRecords, giAllCount).*(kCatalogFields[f].field) =
                        values[f];
                });
        }
        p.statement([&] { platform::Close(fileNumber); });
    });
}
