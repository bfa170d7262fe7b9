#pragma once
// The configuration file Quillmere.INI beside the program, section "RegPath". Every read is one
// profile read into a buffer of 255 spaces; what each caller makes of the buffer is one function
// per key here.

#include <QString>
#include <cstdint>

constexpr int32_t CFG_BUFFER_SIZE = 255;

// gsAppPath + "\Quillmere.INI"
QString CFG_ConfigPath();
// A buffer of 255 spaces, as the callers prepare it.
QString CFG_NewBuffer();
// One read of section "RegPath": the buffer receives value, NUL, then its untouched rest; returns
// the count of characters copied.
int32_t CFG_ReadProfile(const QString& key, const QString& defaultValue, QString& buffer,
                        const QString& path);

// Why the last read of the configuration file at `path` found no file to read, as a sentence
// ("Access is denied.", "It is larger than 4 MiB, the most that is read of it."); empty when it
// was read or is simply missing (a missing file gives every key its default and is no fault).
QString CFG_ReadFailure(const QString& path);

// "BACKGROUNDS": trimmed, converted to a 16-bit integer up to the terminator (13, 6 on failure).
int16_t CFG_BackgroundCount(const QString& buffer);
// "BACKGND" n and "TITLEBAR": trimmed, the text up to the terminator.
QString CFG_TextUpToTerminator(const QString& buffer);
// "LEVELS": trimmed at both ends, then the last character (the terminator) removed.
QString CFG_LevelsName(const QString& buffer);

// "PATHKEY": the caller cuts the sub-key out by the count the read returned, in two steps: the
// leftmost count - 5 characters of the buffer (without the last 5: a backslash and the value name
// Path), then of those the rightmost count - 24 (without the first 19: the hive name
// HKEY_LOCAL_MACHINE and its backslash). Error 5 when either length is negative.
QString CFG_PathKeyFirstCut(const QString& buffer, int32_t count);
QString CFG_PathKeySecondCut(const QString& firstCut, int32_t count);
