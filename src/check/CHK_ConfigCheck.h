#pragma once
// The configuration gsAppPath + "\Quillmere.INI" and the pictures it names, read as the program
// reads them: a missing file, a missing or malformed PATHKEY or LEVELS, a BACKGROUNDS that the
// start cannot convert, and background pictures or cover.bmp that are missing or cannot be read.

#include <QByteArray>
#include <QString>

struct CHK_Report;

// Why a picture file's bytes cannot be shown as the main window loads them (cut short, too large
// for the picture reader's limit, not a picture, damaged), or the empty text. Decodes it whole.
QString CHK_PictureProblem(const QByteArray& bytes);

void CHK_CheckConfiguration(CHK_Report& report);
