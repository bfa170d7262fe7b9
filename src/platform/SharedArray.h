#pragma once
// An array that behaves as a value of its own and costs nothing to copy: copies share one block
// of elements until one of them is changed, which then takes its own copy of the elements first
// (copy on write). Reading never copies; every call that can change an element (the non-const
// accessors among them) makes the array's elements its own. The program's one thread is the only
// user, so the sharing is counted without locks.
//
// The interface is the part of std::vector the program uses, with the same meaning.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

template <class T> class SharedArray {
public:
    using Items = std::vector<T>;
    using value_type = T;
    using size_type = std::size_t;
    using iterator = typename Items::iterator;
    using const_iterator = typename Items::const_iterator;

    SharedArray() = default;
    SharedArray(std::initializer_list<T> items) : mItems(std::make_shared<Items>(items)) {}

    // Reading.
    size_type size() const { return mItems ? mItems->size() : 0; }
    bool empty() const { return size() == 0; }
    size_type capacity() const { return mItems ? mItems->capacity() : 0; }
    const T& operator[](size_type i) const { return (*mItems)[i]; }
    const T& at(size_type i) const { return items().at(i); }
    const T& front() const { return items().front(); }
    const T& back() const { return items().back(); }
    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }
    const T* data() const { return items().data(); }
    // The elements as a plain array, for reading.
    operator const Items&() const { return items(); }
    // Whether both arrays read the same block of elements (an empty array shares with none).
    bool sharesWith(const SharedArray& other) const { return mItems && mItems == other.mItems; }

    // Changing.
    T& operator[](size_type i) { return own()[i]; }
    T& at(size_type i) { return own().at(i); }
    T& front() { return own().front(); }
    T& back() { return own().back(); }
    iterator begin() { return own().begin(); }
    iterator end() { return own().end(); }
    T* data() { return own().data(); }
    void push_back(const T& item) { own().push_back(item); }
    void push_back(T&& item) { own().push_back(std::move(item)); }
    template <class... Args> T& emplace_back(Args&&... args) {
        return own().emplace_back(std::forward<Args>(args)...);
    }
    void resize(size_type n) { own().resize(n); }
    void resize(size_type n, const T& item) { own().resize(n, item); }
    void reserve(size_type n) { own().reserve(n); }
    void assign(size_type n, const T& item) { own().assign(n, item); }
    template <class It> void assign(It first, It last) { own().assign(first, last); }
    // Empties the array; a shared block is left to the arrays that still read it.
    void clear() {
        if (mItems && mItems.use_count() == 1)
            mItems->clear();
        else
            mItems.reset();
    }

    friend bool operator==(const SharedArray& a, const SharedArray& b) {
        return a.mItems == b.mItems || a.items() == b.items();
    }
    friend bool operator==(const SharedArray& a, const Items& b) { return a.items() == b; }

private:
    const Items& items() const {
        static const Items kNone;
        return mItems ? *mItems : kNone;
    }
    Items& own() {
        if (!mItems)
            mItems = std::make_shared<Items>();
        else if (mItems.use_count() > 1)
            mItems = std::make_shared<Items>(*mItems);
        return *mItems;
    }

    std::shared_ptr<Items> mItems;
};

namespace platform {
// Reading an element by the program's signed position never copies a shared array; see
// elementToChange in platform/Elements.h for writing one.
template <class T> const T& element(const SharedArray<T>& array, int64_t index) {
    return array.at(static_cast<std::size_t>(index));
}
template <class T> const T& element(SharedArray<T>& array, int64_t index) {
    return std::as_const(array).at(static_cast<std::size_t>(index));
}
} // namespace platform
