/*
 * Tests detail::CopyOnWriteList on the order of items after changes, snapshots unaffected by later
 * changes, release of dropped items only after the list is free again, and readers on other
 * threads seeing only complete states. items flattens a snapshot for comparison. Tracked runs a
 * callback in its destructor, so a test can observe when the list lets go of an item.
 */
#include <Support/CopyOnWriteList.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {
using List = detail::CopyOnWriteList<int>;

std::vector<int> items(const List& list) {
    return list.snapshot().toVector();
}

// Calls `onRelease` from its destructor.
struct Tracked {
    std::function<void()> onRelease;
    ~Tracked() {
        if (onRelease) {
            onRelease();
        }
    }
};
} // namespace

TEST(CopyOnWriteList, ChangesKeepTheOrderOfTheItemsThatStay) {
    List list;
    for (int item : {1, 2, 3, 2, 4, 5}) {
        list.append(item);
    }

    // remove drops every equal item: 1,2,3,2,4,5 becomes 1,3,4,5. removeIf then drops 1, 3 and 5,
    // returning 3 and leaving {4}.
    const bool removedTwo = list.remove(2);
    const bool removedMissing = list.remove(9);
    const std::size_t oddRemoved = list.removeIf([](int item) { return item % 2 == 1; });

    EXPECT_TRUE(removedTwo);
    EXPECT_FALSE(removedMissing);
    EXPECT_EQ(oddRemoved, 3u);
    EXPECT_EQ(items(list), std::vector<int>{4});
    EXPECT_TRUE(list.contains(4));
    EXPECT_FALSE(list.contains(2));
}

TEST(CopyOnWriteList, SnapshotKeepsWhatTheListHeldWhenItWasTaken) {
    List list;
    list.append(1);
    list.append(2);

    auto walked = list.snapshot();
    std::vector<int> seen;
    // The list changes while its snapshot is walked. The snapshot still yields 1 and 2 and keeps
    // size 2, while the list ends as 11,12.
    for (int item : walked) {
        seen.push_back(item);
        list.remove(item);
        list.append(item + 10);
    }
    auto beforeClear = list.snapshot();
    list.clear();

    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(walked.size(), 2u);
    EXPECT_EQ(beforeClear.toVector(), (std::vector<int>{11, 12}));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.snapshot().empty());
}

TEST(CopyOnWriteList, DroppedItemsAreReleasedAfterTheListIsUnlocked) {
    // A dropped item whose destructor uses the list would deadlock if it were released
    // under the list's lock; here it sees the list as the change left it.
    detail::CopyOnWriteList<std::shared_ptr<Tracked>> list;
    std::vector<std::size_t> sizesSeen;
    auto track = [&] {
        auto item = std::make_shared<Tracked>();
        // Records the list's size when an item is destroyed. All zeros show that each item was
        // released after its change had finished and that size() could still be called at that
        // point.
        item->onRelease = [&] { sizesSeen.push_back(list.size()); };
        return item;
    };
    list.append(track());
    list.append(track());
    list.append(track());

    list.removeIf([](const auto&) { return true; });
    list.append(track());
    list.clear();

    EXPECT_EQ(sizesSeen, (std::vector<std::size_t>{0, 0, 0, 0}));
}

TEST(CopyOnWriteList, ReadersOnOtherThreadsSeeEachChangeWholeOrNotAtAll) {
    // The main thread appends 0..N-1 and removes each odd item right after adding it,
    // so every list it ever leaves is ascending and odd-free but for its last item.
    constexpr int kItems = 2000;
    List list;
    std::atomic<int> readersStarted{0};
    std::atomic<bool> done{false};
    std::atomic<int> badSnapshots{0};
    auto reader = [&] {
        readersStarted.fetch_add(1);
        while (!done.load()) {
            const auto snapshot = list.snapshot();
            const bool ascending = std::adjacent_find(snapshot.begin(), snapshot.end(),
                                                      std::greater_equal<>()) == snapshot.end();
            const auto odd =
                std::count_if(snapshot.begin(), snapshot.end(), [](int i) { return i % 2 == 1; });
            // Odd items are removed straight after being added, so a snapshot can hold an odd item
            // only as its last one. Finding no pair with greater_equal means the snapshot is
            // strictly ascending.
            const bool oddOnlyLast = odd == 0 || (odd == 1 && snapshot.back() % 2 == 1);
            if (!ascending || !oddOnlyLast) {
                badSnapshots.fetch_add(1);
            }
        }
    };
    std::thread first(reader), second(reader);
    // Waits until both readers are running so that their snapshots overlap the writes.
    while (readersStarted.load() < 2) {
        std::this_thread::yield();
    }

    for (int item = 0; item < kItems; ++item) {
        list.append(item);
        if (item % 2 == 1) {
            list.remove(item);
        }
    }
    done.store(true);
    first.join();
    second.join();

    EXPECT_EQ(badSnapshots.load(), 0);
    // The evens 0 to 1998 remain, 1000 items.
    EXPECT_EQ(list.size(), std::size_t(kItems / 2));
}
