/*
 * Moves the main loop's manual clock step by step, pumping the loop at each timer on the way.
 */
#include <Dispatch/Testing/RunLoopTestApi.hpp>

#include <cassert>

std::shared_ptr<ManualClock> RunLoopTestApi::installManualClock() {
    reset();
    auto clock = std::make_shared<ManualClock>();
    RunLoop::main().setClock(clock);
    return clock;
}

std::shared_ptr<ManualClock> RunLoopTestApi::manualClock() {
    return std::dynamic_pointer_cast<ManualClock>(RunLoop::main().clock());
}

void RunLoopTestApi::advance(double seconds) {
    RunLoop& loop = RunLoop::main();
    auto clock = manualClock();
    assert(clock && "advance() needs a manual clock");
    if (!clock) {
        return;
    }
    // Example: at 2, advance(3) targets 5; timers due at 2.5 and 4 fire with the clock at those
    // times, then the clock ends at 5.
    const double target = clock->now() + (seconds > 0 ? seconds : 0.0);
    loop.runUntilIdle();
    for (;;) {
        const double due = loop.nextTimerDue();
        if (due > target) {
            break;
        }
        // A timer already due is fired without moving the clock backwards.
        if (due > clock->now()) {
            clock->set(due);
        }
        loop.runUntilIdle();
    }
    if (clock->now() < target) {
        clock->set(target);
    }
    loop.runUntilIdle();
}

void RunLoopTestApi::reset() {
    RunLoop::main().reset();
}
