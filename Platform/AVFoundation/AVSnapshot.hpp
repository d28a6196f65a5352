#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// An immutable, ordered list taken from a capture object at one moment: later changes
// to the object never show in a snapshot already taken, so a caller may walk it while
// other threads (or the walk itself) add and remove items. Taking a snapshot copies
// one reference, not the list, so it is cheap enough for every frame.
template <class T> class AVSnapshot {
public:
    AVSnapshot() = default;
    explicit AVSnapshot(std::shared_ptr<const std::vector<T>> items) : items_(std::move(items)) {}

    using const_iterator = typename std::vector<T>::const_iterator;
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const T& operator[](std::size_t index) const { return list()[index]; }
    const T& front() const { return list().front(); }
    const T& back() const { return list().back(); }
    std::vector<T> toVector() const { return list(); }

private:
    const std::vector<T>& list() const {
        static const std::vector<T> none;
        return items_ ? *items_ : none;
    }
    std::shared_ptr<const std::vector<T>> items_;
};
