/*
 * Checks that a metadata input is a capture input with one metadata port, yet is not a device
 * input.
 */
#include "Platform/AVFoundation/CaptureTestSupport.hpp"

namespace {
class AVCaptureMetadataInputTest : public CaptureTest {};
} // namespace

TEST_F(AVCaptureMetadataInputTest, MetadataInputIsAnInputButNotADeviceInput) {
    std::shared_ptr<AVCaptureInput> input = AVCaptureMetadataInput::make();

    auto asDeviceInput = std::dynamic_pointer_cast<AVCaptureDeviceInput>(input);

    EXPECT_EQ(asDeviceInput, nullptr);
    ASSERT_EQ(input->ports().size(), 1u);
    EXPECT_EQ(input->ports()[0]->mediaType(), AVMediaTypeMetadata);
}
