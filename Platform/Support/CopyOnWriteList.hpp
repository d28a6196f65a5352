#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace detail {

// An immutable, ordered list taken from a `CopyOnWriteList` at one moment: later
// changes to the list never show in a snapshot already taken, so a caller may walk it
// while other threads (or the walk itself) add and remove items. Copying a snapshot
// copies one reference, not the items.
template <class T> class ListSnapshot {
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    ListSnapshot() = default;
    explicit ListSnapshot(std::shared_ptr<const std::vector<T>> items) : items_(std::move(items)) {}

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

// A list that is read far more often than it changes, from several threads: the sinks
// of a frame source, the inputs and outputs of a capture session, the connections of an
// output. Every change builds a new list and swaps it in, so taking a `ListSnapshot` is
// one reference copy under a short lock and never waits for a reader. Items a change
// drops are released after the lock is let go, never under it: their destructors may
// take locks of their own.
//
// Thread-safe. Changes are serialised; a reader sees the list before or after a
// change, never in between.
template <class T> class CopyOnWriteList {
public:
    ListSnapshot<T> snapshot() const {
        std::lock_guard lock(mutex_);
        return ListSnapshot<T>(items_);
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_ ? items_->size() : 0;
    }
    bool empty() const { return size() == 0; }
    bool contains(const T& item) const {
        std::lock_guard lock(mutex_);
        return items_ && std::find(items_->begin(), items_->end(), item) != items_->end();
    }

    void append(T item) {
        std::shared_ptr<const std::vector<T>> old;
        std::lock_guard lock(mutex_);
        auto next = items_ ? std::make_shared<std::vector<T>>(*items_) : std::make_shared<std::vector<T>>();
        next->push_back(std::move(item));
        old = std::exchange(items_, std::move(next));
        // `old` is released after `lock`: declared first, destroyed last.
    }
    // Removes every item equal to `item`. Returns whether there was one.
    bool remove(const T& item) {
        return removeIf([&](const T& each) { return each == item; }) > 0;
    }
    // Removes the items `predicate` holds for, keeping the others in order. Returns
    // how many went. The predicate runs under the list's lock: it must not use the list.
    template <class Predicate> std::size_t removeIf(Predicate predicate) {
        std::shared_ptr<const std::vector<T>> old;
        std::lock_guard lock(mutex_);
        if (!items_) {
            return 0;
        }
        auto next = std::make_shared<std::vector<T>>();
        next->reserve(items_->size());
        for (const auto& item : *items_) {
            if (!predicate(item)) {
                next->push_back(item);
            }
        }
        const std::size_t removed = items_->size() - next->size();
        if (removed > 0) {
            old = std::exchange(items_, std::move(next));
        }
        return removed;
    }
    void clear() {
        std::shared_ptr<const std::vector<T>> old;
        std::lock_guard lock(mutex_);
        old = std::exchange(items_, nullptr);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<T>> items_;
};

} // namespace detail
