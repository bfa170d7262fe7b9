/*
 * Builds and throws the numbered run-time errors, and narrows integers and doubles with a range
 * check that ends in such an error. An error made from a number alone takes its text from a fixed
 * table through errorDescription(), which itself raises error 5 for a number outside 0..65535. The
 * checked conversions either return a value that fits or leave through raise() with error 6.
 * Nothing here keeps state between calls.
 */
#include "platform/RuntimeError.h"

#include <cmath>
#include <limits>
#include <utility>

namespace platform {

// With a number outside 0..65535 the lookup throws first, so the caller gets error 5 and no object
// with the number asked for; raise() avoids this by passing a text of its own.
RuntimeError::RuntimeError(int32_t number) : RuntimeError(number, errorDescription(number)) {}

RuntimeError::RuntimeError(int32_t number, QString description)
    : mNumber(number), mDescription(std::move(description)) {
    // The text is built once and kept as bytes, so that what() can return a pointer that lives as
    // long as the error. It reads mDescription because the parameter has been moved from. The
    // description goes in last, so a "%1" inside it stays as it is. Number 6 gives "Run-time error
    // 6: Overflow".
    mWhat = QStringLiteral("Run-time error %1: %2").arg(number).arg(mDescription).toUtf8();
}

void raise(int32_t number) {
    // A number the table lookup would refuse is still thrown under its own value, with an empty
    // description: raise(-1) gives number() == -1, not 5.
    if (number < 0 || number > 65535)
        throw RuntimeError(number, QString());
    throw RuntimeError(number);
}

void raise(int32_t number, const QString& description) {
    throw RuntimeError(number, description);
}

namespace {
struct Entry {
    int32_t number;
    const char* text;
};
// The runtime's trappable errors.
constexpr Entry kDescriptions[] = {
    {3, "Return without GoSub"},
    {5, "Invalid procedure call or argument"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "This array is fixed or temporarily locked"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "Expression too complex"},
    {17, "Can't perform requested operation"},
    {18, "User interrupt occurred"},
    {20, "Resume without error"},
    {28, "Out of stack space"},
    {35, "Sub or Function not defined"},
    {47, "Too many DLL application clients"},
    {48, "Error in loading DLL"},
    {49, "Bad DLL calling convention"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {74, "Can't rename with different drive"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {91, "Object variable or With block variable not set"},
    {92, "For loop not initialized"},
    {93, "Invalid pattern string"},
    {94, "Invalid use of Null"},
    {321, "Invalid file format"},
    {322, "Can't create necessary temporary file"},
    {325, "Invalid format in resource file"},
    {340, "Control array element does not exist"},
    {360, "Object already loaded"},
    {380, "Invalid property value"},
    {381, "Invalid property array index"},
    {382, "Set not supported at runtime"},
    {383, "Set not supported (read-only property)"},
    {385, "Need property array index"},
    {387, "Set not permitted"},
    {393, "Get not supported at runtime"},
    {394, "Get not supported (write-only property)"},
    {422, "Property not found"},
    {423, "Property or method not found"},
    {424, "Object required"},
    {429, "ActiveX component can't create object"},
    {430, "Class does not support Automation or does not support expected interface"},
    {432, "File name or class name not found during Automation operation"},
    {438, "Object doesn't support this property or method"},
    {440, "Automation error"},
    {445, "Object doesn't support this action"},
    {446, "Object doesn't support named arguments"},
    {447, "Object doesn't support current locale setting"},
    {448, "Named argument not found"},
    {449, "Argument not optional"},
    {450, "Wrong number of arguments or invalid property assignment"},
    {451, "Object not a collection"},
    {452, "Invalid ordinal"},
    {453, "Specified DLL function not found"},
    {454, "Code resource not found"},
    {455, "Code resource lock error"},
    {457, "This key is already associated with an element of this collection"},
    {458, "Variable uses an Automation type not supported in Visual Basic"},
    {459, "Object or class does not support the set of events"},
    {460, "Invalid clipboard format"},
    {461, "Method or data member not found"},
    {462, "The remote server machine does not exist or is unavailable"},
    {463, "Class not registered on local machine"},
    {481, "Invalid picture"},
    {482, "Printer error"},
    {735, "Can't save file to TEMP"},
    {744, "Search text not found"},
    {746, "Replacements too long"},
};
} // namespace

QString errorDescription(int32_t number) {
    // The nested lookup this starts is for 5, which is in range and in the table, so it ends
    // there.
    if (number < 0 || number > 65535)
        raise(ERR_INVALID_CALL);
    // A plain scan from the top, so the order of the table doesn't matter as long as each number
    // stands in it once.
    for (const Entry& e : kDescriptions)
        if (e.number == number)
            return QString::fromLatin1(e.text);
    // Reached for a number in range that has no entry, such as 4.
    return QStringLiteral("Application-defined or object-defined error");
}

int16_t toInt16(int64_t value) {
    // Compared at 64 bits, before anything is cut off: add16(32767, 1) arrives here as 32768 and
    // raises.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        raise(ERR_OVERFLOW);
    return static_cast<int16_t>(value);
}

int32_t toInt32(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        raise(ERR_OVERFLOW);
    return static_cast<int32_t>(value);
}

int16_t roundToInt16(double value) {
    // NaN has to be stopped here: it compares false with both bounds below and would reach the
    // cast, which is undefined for it.
    if (!std::isfinite(value))
        raise(ERR_OVERFLOW);
    const double r = std::nearbyint(value); // the default rounding mode: halves to even
    // The check follows the rounding, since rounding can cross a bound: 32767.5 becomes 32768 and
    // raises, while -32768.5 goes to the even -32768 and passes.
    if (r < -32768.0 || r > 32767.0)
        raise(ERR_OVERFLOW);
    return static_cast<int16_t>(r);
}

} // namespace platform
