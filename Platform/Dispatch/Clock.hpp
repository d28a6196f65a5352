#pragma once

// The one source of time for the whole process. Nothing else reads the wall clock:
// run-loop timers, animations and delays all ask the clock installed in the main run
// loop. The host application uses the steady clock; tests install a clock of their own.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary, fixed origin. Never goes backwards. Thread-safe.
    virtual double now() const = 0;
};

class SteadyClock final : public Clock {
public:
    double now() const override;
};
