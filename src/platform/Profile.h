#pragma once
// Reading one value of a profile (INI) file, with the rules of the Windows call of that name:
//   - lines end at CR, at LF or at both;
//   - a section line begins with `[` (after white space); its name runs up to the last `]` of
//     the line (or the line's end) and is trimmed;
//   - a key line's name is the text before its first `=`, trimmed; its value is the rest, trimmed,
//     then one pair of matching enclosing `"` or `'` taken off;
//   - section and key names are matched without regard to case; only the first section of a name
//     is searched, and in it the first line with the key wins; a line without `=` holds no value;
//   - `;` has no meaning of its own (a value keeps it; a line starting with it is a key nobody asks
//   for);
//   - a missing or unreadable file (one larger than kProfileFileLimit among them), section or key
//     gives the default, its trailing spaces removed;
//   - at most size - 1 characters are copied; the count copied is returned.
// The buffer receives the value, a NUL character, and then keeps the rest of what the caller had
// put there. White space here is spaces and tabs. The path is a program path; the text is decoded
// like every text file of the program (UTF-8 when valid, else Windows-1252).

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace platform {

// The most the reader takes of a profile file: a larger one reads as a file that cannot be read.
constexpr qint64 kProfileFileLimit = 4 * 1024 * 1024;

// Why the last read of the profile file at `path` found no file to read: 0 when it was read (or
// the last read was of another file), ENOENT when it is missing, else the reason (EACCES, EISDIR,
// ENXIO for a FIFO or device, EFBIG for one larger than kProfileFileLimit, ...).
int profileReadError(const QString& path);

int32_t GetPrivateProfileStringA(const QString& section, const QString& key,
                                 const QString& defaultValue, QString& buffer, int32_t size,
                                 const QString& path);

} // namespace platform
