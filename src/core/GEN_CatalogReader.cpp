#include "core/GEN_CatalogReader.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"
#include "platform/FileStatements.h"
#include "platform/LargePages.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <array>
#include <optional>

QString GEN_CatalogPath() {
    return gsAppPath + QStringLiteral("\\inputdat.txt");
}

namespace {
// Room for as many entries as a file of `size` bytes could hold (nine values need at least nine
// bytes), up to the most the count can reach, so that the array is not moved as it grows.
void reserveEntries(RecordArray& records, qint64 size) {
    const qint64 most = size / 9 + 2;
    records.reserve(platform::slotsFor(std::min<qint64>(most, 32768) - 1));
    platform::preferLargePages(records.data(), records.capacity() * sizeof(CatalogRecord));
}

// Entries split from one reader.
struct SplitEntries {
    const char* bytes = nullptr; // the reader's bytes, which the entries refer to
    RecordArray records;
    int16_t count = 0;
};

// The entries of a whole file, split as the entry-by-entry read below splits them when it meets
// no error; nothing when it would meet one (an item missing at the end, more entries than the
// count can hold).
std::optional<SplitEntries> splitEntries(const platform::SequentialText& file) {
    platform::SequentialText reader = file; // a position of its own
    SplitEntries split;
    split.bytes = reader.bytes().constData();
    const CatalogSource source(reader.bytes(), reader.isUtf8());
    GLBL_ResetArray(split.records);
    reserveEntries(split.records, reader.size());
    while (!reader.atEnd()) {
        if (split.count == 32767)
            return std::nullopt; // the count overflows: the read tells it
        ++split.count;
        std::array<platform::ItemSpan, kFileFieldCount> spans;
        for (platform::ItemSpan& span : spans)
            span = reader.readSpan(); // raises at a missing item
        split.records.emplace_back().setLine(source, spans);
    }
    return split;
}

} // namespace

struct GEN_CatalogReadAhead::State {
    std::optional<SplitEntries> split; // written by the reading thread, before it is taken
    bool used = false;
    std::optional<platform::InputReadAhead> read;
};

namespace {
GEN_CatalogReadAhead::State*& currentReadAhead() {
    static GEN_CatalogReadAhead::State* current = nullptr;
    return current;
}

// The entries split ahead for the file open as `fileNumber`, when that is the reader they were
// split from; at most once.
std::optional<SplitEntries> takeSplitEntries(int16_t fileNumber) {
    GEN_CatalogReadAhead::State* ahead = currentReadAhead();
    // Until the open took the read, the reading thread may still be writing.
    if (!ahead || ahead->used || !ahead->read || !ahead->read->taken() || !ahead->split)
        return std::nullopt;
    const platform::SequentialText& file = platform::OpenFileText(fileNumber);
    if (file.bytes().constData() != ahead->split->bytes)
        return std::nullopt;
    ahead->used = true;
    return std::move(ahead->split);
}
} // namespace

GEN_CatalogReadAhead::GEN_CatalogReadAhead() : mState(std::make_unique<State>()) {
    if (currentReadAhead())
        return;
    State* state = mState.get();
    state->read.emplace(GEN_CatalogPath(), [state](const platform::SequentialText& file) {
        try {
            state->split = splitEntries(file);
        } catch (...) {
            state->split.reset(); // a missing item: the read tells it
        }
    });
    currentReadAhead() = state;
}

bool GEN_CatalogReadAhead::used() const {
    return mState->used;
}

void GEN_CatalogReadAhead::wait() const {
    if (mState->read)
        mState->read->wait();
}

GEN_CatalogReadAhead::~GEN_CatalogReadAhead() {
    if (currentReadAhead() == mState.get())
        currentReadAhead() = nullptr;
    mState->read.reset(); // waits for the reading thread
}

// Every statement runs under the protocol, so Retry runs that statement again and Ignore goes on
// with the next one. Reading the nine values of an entry is one statement: the values are stored
// into the nine variables as they are read, so when the read runs out of characters the variables
// it reached hold the new values and the others keep the previous entry's; Ignore then stores
// that mixture (one report per failed entry). The variables live for the whole call.
//
// A value is kept as its place in the file's bytes (CatalogRecord.h), which stay in memory as long
// as a record refers to them; the file itself is closed at the end as always.
void GEN_FillAllRecordsArray() {
    errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"),
                       QStringLiteral("GEN_FillAllRecordsArray"));
    int16_t fileNumber = 0;
    bool opened = false; // set once the open has succeeded
    CatalogSource source;
    // Category ... InstallMethod, in file order: where each lies in the file's bytes
    std::array<platform::ItemSpan, kFileFieldCount> values;

    p.run([&] {
        p.statement([&] { giAllCount = 0; });
        p.statement([&] { GLBL_ResetArray(gAllRecords); });
        p.statement([&] {
            fileNumber = platform::FreeFile();
            platform::OpenForInput(GEN_CatalogPath(), fileNumber);
            opened = true;
            const platform::SequentialText& file = platform::OpenFileText(fileNumber);
            // Entries split ahead from this very reader are what the loop below would store;
            // the reader is then left at its end, as the loop leaves it.
            if (std::optional<SplitEntries> split = takeSplitEntries(fileNumber)) {
                gAllRecords = std::move(split->records);
                giAllCount = split->count;
                platform::OpenFileReader(fileNumber).skipToEnd();
                return;
            }
            source = CatalogSource(file.bytes(), file.isUtf8());
            reserveEntries(gAllRecords, platform::Lof(fileNumber));
        });
        // A file that was never opened (the open failed and was ignored) has no characters left,
        // so the loop ends at once instead of reporting the same failure for ever.
        while (p.test([&] { return opened && !platform::Eof(fileNumber); })) {
            p.statement([&] { giAllCount = platform::add16(giAllCount, 1); });
            p.statement([&] {
                platform::SequentialText& file = platform::OpenFileReader(fileNumber);
                for (platform::ItemSpan& value : values)
                    value = file.readSpan();
            });
            p.statement([&] { gAllRecords.resize(platform::slotsFor(giAllCount)); });
            // Storing a value cannot fail once the entry's element exists, so the nine stores
            // are then one step; otherwise each store is a statement of its own, and each one
            // reports its failure.
            if (giAllCount >= 0 && static_cast<std::size_t>(giAllCount) < gAllRecords.size()) {
                p.statement([&] {
                    platform::elementToChange(gAllRecords, giAllCount).setLine(source, values);
                });
                continue;
            }
            for (std::size_t f = 0; f < kFileFieldCount; ++f)
                p.statement([&] {
                    platform::elementToChange(gAllRecords, giAllCount)
                        .setPiece(f, source, values[f].start, values[f].length);
                });
        }
        p.statement([&] { platform::Close(fileNumber); });
    });
}
