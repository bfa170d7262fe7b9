#pragma once
// The configuration gsAppPath + "\Quillmere.INI" and the pictures it names, read as the program
// reads them: a missing file, a missing or malformed PATHKEY or LEVELS, a BACKGROUNDS that the
// start cannot convert, and background pictures or cover.bmp that are missing or cannot be read.

struct CHK_Report;

void CHK_CheckConfiguration(CHK_Report& report);
