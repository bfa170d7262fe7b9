#pragma once
// The trace stack of running protocol procedures: push on entry, pop at the normal end, and the
// rendering that the run-time error message lists under "Calling Procedures:".

#include <QString>

// The table starts with 17 rows and grows by 8 when every row is in use; it never shrinks.
constexpr int kProcStackInitialRows = 17;
constexpr int kProcStackGrowRows = 8;

void LibErr_ProcStackPush(const QString& moduleName, const QString& procedureName);
// Removes the top entry; a name other than the top entry's shows "Procedure Stack Pop Mismatch".
void LibErr_ProcStackPop(const QString& procedureName);
// Innermost entry first, one line each, at most the 32 outermost entries.
QString LibErr_ProcStackToText();
