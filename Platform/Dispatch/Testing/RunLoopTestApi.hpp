#pragma once

#include <Dispatch/RunLoop.hpp>
#include <Dispatch/Testing/ManualClock.hpp>

#include <memory>

// What tests do to the main run loop beyond running it: give it a manual clock, move
// that clock timer by timer, and empty the loop between tests. Main thread only.
class RunLoopTestApi {
public:
    RunLoopTestApi() = delete;

    // Empties the main loop and gives it a fresh manual clock at time 0.
    static std::shared_ptr<ManualClock> installManualClock();
    // The main loop's clock when it is a manual clock; none otherwise.
    static std::shared_ptr<ManualClock> manualClock();

    // Moves the main loop's manual clock forward by `seconds`, stopping at each timer
    // due on the way to fire it at its own time, and runs the loop until idle before the
    // first step and after each one. Timers scheduled on the way fire too when they fall
    // due within the step. Without a manual clock it asserts in debug builds and does
    // nothing otherwise.
    static void advance(double seconds);

    // Drops every block and timer queued on the main loop; their captures are released
    // on the calling thread.
    static void reset();
};
