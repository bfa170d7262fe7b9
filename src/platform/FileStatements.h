#pragma once
// The runtime's sequential file statements, for reading: a table of file numbers, Open for Input,
// EOF, Input of one comma-separated text item, Close. Paths are program paths (backslashes, a
// drive letter perhaps); they are turned into native ones here. Ending the program closes every
// open file (the table registers itself with the process's close hooks).
//
// Errors, as the runtime raises them:
//   52 a file number outside 1..511, or one that is not open (EOF, Input)
//   53 Open of a file that does not exist in an existing folder
//   55 Open on a number that is already open
//   57 the file could not be read after it was opened
//   62 Input when no characters are left
//   67 FreeFile with every number in use
//   75 Open of a folder, of a file that may not be read, of one that is not a regular file (a
//      FIFO, socket or device, never opened blocking), of one larger than kInputFileLimit (its
//      description says so), or of an empty path
//   76 Open where a folder on the way does not exist

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class SequentialText;

// Where one item lies in the file's bytes: `length` bytes from `start`, the quotes and the blanks
// around it left out. Decoded, they are the item's text.
struct ItemSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    // How the item was written, for a reader that reports on the file rather than reading it:
    // where it began (its opening quote, or its first character after the blanks), whether it was
    // quoted and the quote closed, how many bytes after the closing quote were skipped up to the
    // delimiter, and whether a comma ended it (else a line end or the end of the file).
    enum class Quote : quint8 { None, Closed, Unclosed };
    qsizetype begin = 0;
    Quote quote = Quote::None;
    qsizetype skipped = 0;
    bool comma = false;
};

// The most that Open for Input takes of a file (the catalog is read through it): the size is
// checked before anything is read, and a file that reports no size is refused once it passes it.
constexpr qint64 kInputFileLimit = 64 * 1024 * 1024;

// The lowest file number that is not open (1..255).
int16_t FreeFile();
// Opens the file for sequential input. Its whole text is read and decoded at once (TextDecoding.h).
void OpenForInput(const QString& programPath, int16_t fileNumber);
// True when no characters are left in the file.
bool Eof(int16_t fileNumber);
// The length of the open file in bytes (LOF).
qint64 Lof(int16_t fileNumber);
// Reads the next comma-separated text item into `item`.
void Input(int16_t fileNumber, QString& item);
// Finds the next item as Input does (same rules, same errors) and says where it lies, without
// decoding it.
ItemSpan InputSpan(int16_t fileNumber);
// The reader of an open file (52 when the number is not open), for its bytes and their encoding.
const SequentialText& OpenFileText(int16_t fileNumber);
// The same reader, for a caller that reads many items in one go: readSpan() on it is InputSpan on
// the number, without finding the file again for each item. Valid until the file is closed.
SequentialText& OpenFileReader(int16_t fileNumber);
// Closes one file; a number that is not open is left as it is, as the runtime's Close does.
void Close(int16_t fileNumber);
// Closes every open file.
void CloseAll();

// Reads a file ahead of its Open for Input, on a thread of its own, while the program goes on
// (the main window is built meanwhile). Open for Input of the same path, while this lives, opens
// the file as always, with every check and error of its own at its own moment, and then takes
// the bytes read ahead instead of reading them again only when the file it opened is the one read
// ahead, unchanged: the same device, inode, size, modification and change times, and changed last
// before the read ahead began (a later change would show in its change time). Otherwise it reads
// the file itself. The bytes are taken at most once; what no open took goes when this ends, which
// waits for the read. One at a time, on the program's main thread.
//
// `then`, if given, runs on the reading thread with the reader once the whole file has been read
// (from the file's first item on); an Open for Input that took the bytes has waited for it.
class InputReadAhead {
public:
    using Then = std::function<void(const SequentialText&)>;
    explicit InputReadAhead(const QString& programPath, Then then = {});
    ~InputReadAhead();
    // Whether an Open for Input took the bytes read ahead (and so `then` has run).
    bool taken() const;
    // Waits until the read ahead (and `then`) is done.
    void wait() const;
    InputReadAhead(const InputReadAhead&) = delete;
    InputReadAhead& operator=(const InputReadAhead&) = delete;

    struct State;

private:
    std::unique_ptr<State> mState;
};

// The reader of one file's text, exposed for the tests of the item rules. It works on the file's
// bytes and decodes one item at a time: every character that ends or encloses an item is ASCII,
// which neither UTF-8 nor Windows-1252 uses inside another character, so the items found on the
// bytes are the items of the decoded text, and the file is never held twice in memory.
class SequentialText {
public:
    explicit SequentialText(const QString& text);
    // A file's bytes, decoded as TextDecoding.h says (UTF-8 when valid, else Windows-1252).
    static SequentialText fromFileBytes(QByteArray bytes);
    // The same over bytes that `keep` holds alive (a mapping of the file) as long as the reader.
    static SequentialText fromFileBytes(QByteArray bytes, std::shared_ptr<const void> keep);
    bool atEnd() const { return mPos >= mBytes.size(); }
    // Leaves no item to read.
    void skipToEnd() {
        mPos = mBytes.size();
        mPendingEmpty = false;
    }
    qsizetype size() const { return mBytes.size(); }
    void readItem(QString& item);
    ItemSpan readSpan();
    // The file's bytes (shared, not copied) and whether they are read as UTF-8.
    const QByteArray& bytes() const { return mBytes; }
    bool isUtf8() const { return mUtf8; }

private:
    SequentialText(QByteArray bytes, bool utf8, qsizetype start);
    std::shared_ptr<const void> mKeep;

    QByteArray mBytes;
    bool mUtf8 = true;
    qsizetype mPos = 0;
    bool mPendingEmpty = false;
};

} // namespace platform
