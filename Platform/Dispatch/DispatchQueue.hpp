#pragma once

#include <functional>
#include <memory>
#include <string>

// Quality of service is recorded and reported; the scheduler here does not act on it.
enum class DispatchQoS { unspecified, background, utility, defaultQoS, userInitiated, userInteractive };
enum class DispatchAutoreleaseFrequency { inherit, workItem, never };

// Only serial queues exist here; `concurrent` is refused at creation.
struct DispatchQueueAttributes {
    bool concurrent = false;
};

// A FIFO queue of blocks.
//
// A serial queue has a thread of its own and runs its blocks there one at a time, in
// the order they were submitted. `async` never runs the block inside the call; a
// submitted block keeps its captures alive until it has run, and they are released on
// the queue's thread before the next block starts. When the last reference to a queue
// goes, the blocks still waiting on it run first.
//
// The main queue (`main()`) hands its blocks to the main run loop.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Block = std::function<void()>;

    static std::shared_ptr<DispatchQueue>
    make(std::string label, DispatchQoS qos = DispatchQoS::unspecified,
         DispatchQueueAttributes attributes = {},
         DispatchAutoreleaseFrequency autoreleaseFrequency = DispatchAutoreleaseFrequency::inherit,
         std::shared_ptr<DispatchQueue> target = nullptr);
    static std::shared_ptr<DispatchQueue> main();

    // The queue whose block is running on this thread: the main queue on the main
    // thread, a serial queue on its own thread, none elsewhere.
    static std::shared_ptr<DispatchQueue> current();
    // Label of `current()`, or "" when the thread belongs to no queue.
    static std::string currentLabel();

    ~DispatchQueue();

    const std::string& label() const { return label_; }
    DispatchQoS qos() const { return qos_; }
    DispatchAutoreleaseFrequency autoreleaseFrequency() const { return autoreleaseFrequency_; }
    bool isMain() const { return isMain_; }

    void async(Block block);
    void asyncAfter(double delay, Block block);
    // Runs the block on the queue and waits for it. Calling it from the queue's own
    // thread would wait forever, as on the platform; it is a programming error.
    void sync(const Block& block);

    // Blocks the caller until every block submitted so far has run and released its
    // captures. On the main queue (from the main thread) this pumps the run loop.
    void waitUntilIdle();
    bool isIdle() const;
    // Whether the calling thread is this queue's thread.
    bool isCurrent() const;

    struct State;

private:
    DispatchQueue(std::string label, DispatchQoS qos, DispatchAutoreleaseFrequency frequency, bool isMain);

    std::string label_;
    DispatchQoS qos_;
    DispatchAutoreleaseFrequency autoreleaseFrequency_;
    bool isMain_;
    std::shared_ptr<State> state_;
};
