#pragma once

#include <Dispatch/RunLoop.hpp>
#include <Dispatch/Testing/ManualClock.hpp>
#include <Dispatch/Testing/RunLoopTestApi.hpp>

#include <memory>

// The manual clock the main run loop uses during tests.
struct TestClock {
    // Puts a fresh manual clock at time 0 into the main run loop and empties the loop.
    static std::shared_ptr<ManualClock> install() { return RunLoopTestApi::installManualClock(); }
    static std::shared_ptr<ManualClock> current() { return RunLoopTestApi::manualClock(); }
};

// Pump helpers, named for what a test means.
inline void pumpMainLoop() {
    RunLoop::main().runUntilIdle();
}
inline void advanceClock(double seconds) {
    RunLoopTestApi::advance(seconds);
}
