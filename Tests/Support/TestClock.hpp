#pragma once

#include <Dispatch/Clock.hpp>
#include <Dispatch/RunLoop.hpp>

#include <memory>

// The manual clock the main run loop uses during tests.
struct TestClock {
    // Puts a fresh manual clock at time 0 into the main run loop and empties the loop.
    static std::shared_ptr<ManualClock> install() {
        RunLoop::main().reset();
        auto clock = std::make_shared<ManualClock>();
        RunLoop::main().setClock(clock);
        return clock;
    }
    static std::shared_ptr<ManualClock> current() {
        return std::dynamic_pointer_cast<ManualClock>(RunLoop::main().clock());
    }
};

// Pump helpers, named for what a test means.
inline void pumpMainLoop() { RunLoop::main().runUntilIdle(); }
inline void advanceClock(double seconds) { RunLoop::main().advance(seconds); }
