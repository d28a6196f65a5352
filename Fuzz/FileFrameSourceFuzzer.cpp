// Any file as a camera: FileFrameSource opens it as an image or a video (OpenCV's image
// decoders, FFmpeg through OpenCV), and the first frames go through the connection's
// turn, mirror and '420v' conversion as a session would have them.

#include "FuzzInput.hpp"

#include <AVFoundation/FrameSources/FileFrameSource.hpp>
#include <AVFoundation/FrameSources/FrameRenderer.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput("input", data, size);
    auto source = FileFrameSource::make(path);
    FrameRenderer renderer;
    source->addSink([&renderer](const SourceFrame& frame) {
        if (!frame.image.empty()) {
            renderer.render(frame.image, 90, true, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
        }
    });
    for (int i = 0; i < 3 && source->step(); ++i) {
    }
    return 0;
}
