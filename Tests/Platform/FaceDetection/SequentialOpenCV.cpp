// The suite's own OpenCV calls (making frames from photos, the pixel conversions under
// test) run sequentially, as the detector runs OpenCV: the thread pool's threads
// synchronise in ways the thread sanitizer cannot see, and it would report their memory
// traffic.

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {
class SequentialOpenCV : public testing::Environment {
    void SetUp() override { cv::setNumThreads(0); }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new SequentialOpenCV);
} // namespace
