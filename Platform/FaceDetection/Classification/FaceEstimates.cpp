#include <FaceDetection/Classification/FaceEstimates.hpp>

#include <exception>

namespace detail {

const std::optional<FaceEstimates::Values>& FaceEstimates::values() const {
    std::call_once(once_, [this] {
        Compute compute = std::move(compute_);
        compute_ = nullptr;
        try {
            values_ = compute ? compute() : std::nullopt;
        } catch (const std::exception&) {
            // A reader asks for optional values; a failure to work them out is their
            // absence, never an exception in the reader's lap.
            values_ = std::nullopt;
        }
    });
    return values_;
}

} // namespace detail
