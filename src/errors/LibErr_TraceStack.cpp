/*
 * Keeps the names of the running procedures in a growing table and renders them for the error
 * message. glProcStackCount, not the table's size, tells how many rows are in use, and the top
 * entry is row count - 1. Push and pop must come in pairs with the same procedure name.
 */
#include "errors/LibErr_TraceStack.h"

#include "errors/LibErr_Guarded.h"
#include "errors/LibErr_InternalError.h"
#include "errors/LibErr_State.h"
#include "platform/Elements.h"
#include "platform/RuntimeError.h"
#include "platform/Strings.h"

namespace {
// The rendering lists at most this many entries, the outermost ones.
constexpr int32_t kRenderedRows = 32;
} // namespace

void LibErr_ProcStackPush(const QString& moduleName, const QString& procedureName) {
    LibErr_Guarded(QStringLiteral("LibErr_ProcStackPush"), [&] {
        // A full table has as many rows as entries: the 18th push finds 17 rows and makes them 25.
        if (glProcStackCount >= static_cast<int32_t>(gsProcStack.size()))
            gsProcStack.resize(gsProcStack.size() + kProcStackGrowRows);
        auto& row = platform::element(gsProcStack, glProcStackCount);
        row[0] = QLatin1Char('[') + platform::Trim(moduleName) + QLatin1Char(']');
        row[1] = platform::Trim(procedureName);
        glProcStackCount = platform::toInt32(int64_t{glProcStackCount} + 1);
    });
}

void LibErr_ProcStackPop(const QString& procedureName) {
    LibErr_Guarded(QStringLiteral("LibErr_ProcStackPop"), [&] {
        if (glProcStackCount <= 0)
            return;
        const auto& top = platform::element(gsProcStack, int64_t{glProcStackCount} - 1);
        // The pushed name was trimmed, so the given one is trimmed too before they are compared.
        if (top[1] != platform::Trim(procedureName)) {
            giLastErrorAction = LibErr_DispInternalErrorMsg(
                0, QStringLiteral("Procedure Stack Pop Mismatch"), procedureName);
        }
        // Only the count drops, even after a mismatch; the row keeps its texts until the next push
        // overwrites them.
        glProcStackCount = glProcStackCount - 1;
    });
}

QString LibErr_ProcStackToText() {
    QString text;
    LibErr_Guarded(QStringLiteral("LibErr_ProcStackToText"), [&] {
        // The row numbers are 16-bit: a deeper stack than that cannot be rendered.
        int16_t n = platform::toInt16(glProcStackCount);
        // With 40 entries the text lists rows 31 down to 0 and leaves out the innermost rows 32 to
        // 39.
        if (n > kRenderedRows)
            n = kRenderedRows;
        for (int16_t i = static_cast<int16_t>(n - 1); i >= 0; --i) {
            const auto& row = platform::element(gsProcStack, i);
            text += QStringLiteral(" (") + QString::number(i) + QStringLiteral(")  ") + row[0] +
                    row[1] + QStringLiteral("\r\n");
        }
    });
    return text;
}
