#pragma once
// Run-time errors of the language runtime: a number, the runtime's fixed description for it, and
// the checked 16-bit arithmetic whose overflow is error 6.

#include <QString>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

namespace platform {

class RuntimeError : public std::exception {
public:
    explicit RuntimeError(int32_t number);
    RuntimeError(int32_t number, QString description);
    int32_t number() const noexcept { return mNumber; }
    // The description that came with the error (the standard one unless the raiser gave its own).
    const QString& description() const noexcept { return mDescription; }
    const char* what() const noexcept override { return mWhat.constData(); }

private:
    int32_t mNumber;
    QString mDescription;
    QByteArray mWhat;
};

// Well-known numbers.
enum : int32_t {
    ERR_INVALID_CALL = 5,
    ERR_OVERFLOW = 6,
    ERR_OUT_OF_MEMORY = 7,
    ERR_SUBSCRIPT = 9,
    ERR_TYPE_MISMATCH = 13,
    ERR_BAD_FILE_NUMBER = 52,
    ERR_FILE_NOT_FOUND = 53,
    ERR_INPUT_PAST_END = 62,
    ERR_PATH_FILE_ACCESS = 75,
    ERR_PATH_NOT_FOUND = 76,
    ERR_INVALID_PICTURE = 481,
};

[[noreturn]] void raise(int32_t number);

[[noreturn]] void raise(int32_t number, const QString& description);

// The runtime's fixed text for a number: each number has one text; a number in 0..65535 without
// one of its own reads "Application-defined or object-defined error". Outside that range the
// lookup itself is an invalid call (error 5).
QString errorDescription(int32_t number);

// Runs fn and returns the number of the run-time error it raised, or nothing when it ran through.
// A failed allocation counts as "Out of memory" (7) and an index outside an array as "Subscript
// out of range" (9), as the runtime reports them.
template <class Fn> std::optional<int32_t> trapRuntimeError(Fn&& fn) {
    try {
        fn();
        return std::nullopt;
    } catch (const RuntimeError& e) {
        return e.number();
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    } catch (const std::out_of_range&) {
        return ERR_SUBSCRIPT;
    }
}

// Checked 16-bit integers: a value outside -32,768..32,767 raises error 6.
int16_t toInt16(int64_t value);
inline int16_t add16(int64_t a, int64_t b) {
    return toInt16(a + b);
}
inline int16_t sub16(int64_t a, int64_t b) {
    return toInt16(a - b);
}
inline int16_t mul16(int64_t a, int64_t b) {
    return toInt16(a * b);
}
// Checked 32-bit integers: error 6 outside the 32-bit range.
int32_t toInt32(int64_t value);

// Rounds to the nearest integer, halves to the even one (the runtime's conversions and its
// nearest-integer rule), then checks the 16-bit range.
int16_t roundToInt16(double value);

} // namespace platform
