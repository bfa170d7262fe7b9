#pragma once
// The catalog gsAppPath + "\inputdat.txt" read as the program's reader reads it (the same file
// statements, value for value), with a report of everything in it that the reader takes other
// than its author meant: values quoted otherwise than the reader expects, lines of other than
// nine values, quotes that swallow lines, an encoding the reader does not expect, packages that
// are missing, refused, shared or installed by the wrong method, packs and installers that
// Install would copy or start in vain (CHK_PackCheck.h), entries of one name (a warning), and
// more entries than the program holds. After a broken quote or a short line each further line is
// still read on its own, so one run reports every line's faults.

struct CHK_Report;

void CHK_CheckCatalog(CHK_Report& report);
