/*
 * Opens a webcam at a device path that does not exist, then checks that the source reports it is
 * not open, that a step produces no frame, and that "no camera device" appears on standard error.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"

#include <AVFoundation/FrameSources/WebcamFrameSource.hpp>

#include <filesystem>

namespace {
class WebcamFrameSourceTest : public CaptureTest {};
} // namespace

TEST_F(WebcamFrameSourceTest, MissingWebcamSaysSoAndProducesNothing) {
    const auto path = std::filesystem::temp_directory_path() / "orvalen-no-such-camera" / "video9";

    testing::internal::CaptureStderr();
    auto webcam = WebcamFrameSource::make(path.string());
    const bool produced = webcam->step();
    const std::string message = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(webcam->isOpen());
    EXPECT_FALSE(produced);
    EXPECT_NE(message.find("no camera device"), std::string::npos) << message;
}
