// How this suite runs OpenCV.
//
// Its own OpenCV calls (making frames from photos, the pixel conversions under test) run
// sequentially, as the detector runs OpenCV: the thread pool's threads synchronise in
// ways the thread sanitizer cannot see, and it would report their memory traffic.
//
// Reading a photo goes through GDAL's driver registry on first use, whose two internal
// locks the thread sanitizer reports as taken in both orders; that is inside GDAL, on
// one thread, and is suppressed for this suite.

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {
class SequentialOpenCV : public testing::Environment {
    void SetUp() override { cv::setNumThreads(0); }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new SequentialOpenCV);
} // namespace

extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libgdal.so\n";
}
