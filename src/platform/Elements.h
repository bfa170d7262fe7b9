#pragma once
// Element access by the program's signed counts and positions. The record arrays, the term list
// and the trace stack are numbered from 1 with an always-empty element 0; a position outside the
// array is the standard out-of-range failure (run-time error 9), also for a negative one.

#include <cstddef>
#include <cstdint>

namespace platform {

template <class Array> decltype(auto) element(Array& array, int64_t index) {
    return array.at(static_cast<std::size_t>(index));
}

// The element to write to. For most arrays the same as element(); an array that shares its
// elements with copies (SharedArray) reads through element() and takes its own copy here.
template <class Array> decltype(auto) elementToChange(Array& array, int64_t index) {
    return array.at(static_cast<std::size_t>(index));
}

// The size an array needs for `count` entries numbered from 1, element 0 included.
inline std::size_t slotsFor(int64_t count) {
    return static_cast<std::size_t>(count) + 1;
}

} // namespace platform
