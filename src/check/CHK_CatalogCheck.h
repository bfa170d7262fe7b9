#pragma once
// The catalog gsAppPath + "\inputdat.txt" read as the program's reader reads it (the same file
// statements, value for value), with a report of everything in it that the reader takes other
// than its author meant: values quoted otherwise than the reader expects, lines of other than
// nine values, quotes that swallow lines, an encoding the reader does not expect, packages that
// are missing, refused, shared or installed by the wrong method, and more entries than the
// program holds.

struct CHK_Report;

void CHK_CheckCatalog(CHK_Report& report);
