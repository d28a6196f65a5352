/*
 * Checks how device-input creation reports failure. For each case the video authorization status
 * is set, then the input is built once with an error slot and once without. Both must agree on
 * success, and the slot's code must match. A null device, a device set to fail on opening, and
 * denied or restricted access each give no input, while notDetermined and authorized succeed.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"

namespace {
class AVCaptureDeviceInputTest : public CaptureTest {};
} // namespace

TEST_F(AVCaptureDeviceInputTest, DeviceInputFailsWithAReasonTheCallerMayLeaveOut) {
    auto busy = AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, SyntheticFrameSource::make());
    AVCaptureDeviceTestApi::setFailsToOpen(*busy, true);
    auto fine = AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, SyntheticFrameSource::make());
    struct Case {
        std::shared_ptr<AVCaptureDevice> device;
        AVAuthorizationStatus status;
        std::optional<AVErrorCode> error;
    };
    // A null device means not connected. That and the busy device both fail even with
    // authorization granted, so the device checks do not depend on the status.
    const Case cases[] = {
        {nullptr, AVAuthorizationStatus::authorized, AVErrorCode::deviceNotConnected},
        {busy, AVAuthorizationStatus::authorized, AVErrorCode::deviceInUseByAnotherApplication},
        {fine, AVAuthorizationStatus::denied, AVErrorCode::applicationIsNotAuthorizedToUseDevice},
        {fine, AVAuthorizationStatus::restricted, AVErrorCode::applicationIsNotAuthorizedToUseDevice},
        {fine, AVAuthorizationStatus::notDetermined, std::nullopt},
        {fine, AVAuthorizationStatus::authorized, std::nullopt},
    };
    for (const auto& c : cases) {
        AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, c.status);
        // The slot starts filled, so matching has_value against the expectation also proves a
        // successful make clears it to nullopt.
        std::optional<AVError> error = AVError{};

        auto input = AVCaptureDeviceInput::make(c.device, &error);
        // Omitting the error slot must not change whether an input is made.
        auto inputWithoutError = AVCaptureDeviceInput::make(c.device);

        EXPECT_EQ(input != nullptr, !c.error);
        EXPECT_EQ(inputWithoutError != nullptr, !c.error);
        EXPECT_EQ(error.has_value(), c.error.has_value());
        if (error && c.error) {
            EXPECT_EQ(error->code, *c.error);
            EXPECT_FALSE(error->localizedDescription.empty());
        }
        // A made input keeps the device it was given and exposes one video port that points back
        // to the input.
        if (input) {
            EXPECT_EQ(input->device(), c.device);
            ASSERT_EQ(input->ports().size(), 1u);
            EXPECT_EQ(input->ports()[0]->mediaType(), AVMediaTypeVideo);
            EXPECT_EQ(input->ports()[0]->input(), input);
        }
    }
}
