#pragma once

#include <functional>
#include <mutex>
#include <optional>

namespace detail {

// A face's smile and open-eye estimates, worked out once, on the first read, by the
// function a detector left with the face (see Face). Thread-safe: concurrent first
// reads wait for the one computation. The function, and whatever it holds (the face's
// grey copy, the cascades), is let go as soon as it has run.
class FaceEstimates {
public:
    struct Values {
        double smiling = 0;
        double leftEyeOpen = 0;  // the subject's left eye
        double rightEyeOpen = 0; // the subject's right eye
    };
    // Returns none when the estimates cannot be worked out; may throw, which counts as
    // none.
    using Compute = std::function<std::optional<Values>()>;

    explicit FaceEstimates(Compute compute) : compute_(std::move(compute)) {}
    FaceEstimates(const FaceEstimates&) = delete;
    FaceEstimates& operator=(const FaceEstimates&) = delete;

    // Computes on the first call, on the calling thread; every call returns the same.
    const std::optional<Values>& values() const;

private:
    mutable std::once_flag once_;
    mutable Compute compute_;
    mutable std::optional<Values> values_;
};

} // namespace detail
