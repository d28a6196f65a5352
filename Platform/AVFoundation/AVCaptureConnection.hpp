#pragma once

#include <AVFoundation/AVCaptureDevice.hpp>
#include <AVFoundation/AVCaptureInput.hpp>
#include <AVFoundation/AVCaptureVideoOrientation.hpp>
#include <Foundation/NSObject.hpp>
#include <Support/PassKey.hpp>

#include <atomic>
#include <memory>
#include <vector>

class AVCaptureOutput;
class AVCaptureSession;
class AVCaptureVideoPreviewLayer;
namespace detail {
class CaptureCallReporter;
}

enum class AVCaptureVideoStabilizationMode : int {
    off = 0,
    standard = 1,
    cinematic = 2,
    cinematicExtended = 3,
    automatic = -1,
};

// The link between input ports and one output (or one preview layer), with the
// settings that shape the pictures it carries.
//
// Settings act on the frames produced after the call: orientation turns the picture
// (relative to the orientation in which the source's pictures are upright) and
// mirroring flips it left to right after the turn. Stabilisation is recorded only.
// A setting the connection does not support is ignored with a message on stderr,
// where the platform would raise. With automatic mirroring adjustment on, a
// connection mirrors the pictures of a front camera and no others, and
// `setVideoMirrored` is refused.
//
// Every setter is reported to the session's call reporter. All members are safe from
// any thread.
class AVCaptureConnection : public NSObject {
public:
    // A connection outside any session, for code that builds unusual topologies (a
    // connection whose port belongs to another kind of input, or with no ports). It
    // carries no frames by itself; push frames through it with the output's
    // `deliver`. It reports its calls where the output's session does, or to a
    // reporter of its own.
    static std::shared_ptr<AVCaptureConnection>
    make(std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts,
         const std::shared_ptr<AVCaptureOutput>& output);

    // Fixed when the connection is made; may be empty.
    const std::vector<std::shared_ptr<AVCaptureInputPort>>& inputPorts() const { return inputPorts_; }
    std::shared_ptr<AVCaptureOutput> output() const { return output_.lock(); }
    std::shared_ptr<AVCaptureVideoPreviewLayer> videoPreviewLayer() const { return previewLayer_.lock(); }

    bool isEnabled() const { return enabled_.load(); }
    void setEnabled(bool enabled) { enabled_.store(enabled); }

    bool isVideoOrientationSupported() const { return orientationSupported_.load(); }
    AVCaptureVideoOrientation videoOrientation() const {
        return AVCaptureVideoOrientation(orientation_.load());
    }
    void setVideoOrientation(AVCaptureVideoOrientation orientation);

    bool isVideoStabilizationSupported() const { return stabilizationSupported_.load(); }
    AVCaptureVideoStabilizationMode preferredVideoStabilizationMode() const {
        return AVCaptureVideoStabilizationMode(preferredStabilization_.load());
    }
    void setPreferredVideoStabilizationMode(AVCaptureVideoStabilizationMode mode);
    // What the connection does: the preferred mode when supported, else off.
    AVCaptureVideoStabilizationMode activeVideoStabilizationMode() const;

    bool isVideoMirroringSupported() const { return mirroringSupported_.load(); }
    bool automaticallyAdjustsVideoMirroring() const { return automaticMirroring_.load(); }
    void setAutomaticallyAdjustsVideoMirroring(bool adjusts);
    // The mirroring in force: the automatic choice while adjustment is on.
    bool isVideoMirrored() const;
    void setVideoMirrored(bool mirrored);

    // The input whose frames the connection carries: that of its first port.
    std::shared_ptr<AVCaptureInput> sourceInput() const;

    // The session's connections to an output or a preview layer (one of the two is
    // none). They report to the session's `reporter` and take the capabilities of the
    // source device; the pictures of a data output start as the source gives them,
    // those of a preview layer upright in portrait.
    static std::shared_ptr<AVCaptureConnection>
    makeLinked(detail::PassKey<AVCaptureSession>, std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts,
               std::shared_ptr<detail::CaptureCallReporter> reporter,
               const std::shared_ptr<AVCaptureOutput>& output,
               const std::shared_ptr<AVCaptureVideoPreviewLayer>& previewLayer);

private:
    friend class AVCaptureConnectionTestApi;

    AVCaptureConnection(std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts,
                        std::shared_ptr<detail::CaptureCallReporter> reporter);
    static std::shared_ptr<AVCaptureConnection>
    makeWith(std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts,
             std::shared_ptr<detail::CaptureCallReporter> reporter,
             const std::shared_ptr<AVCaptureOutput>& output,
             const std::shared_ptr<AVCaptureVideoPreviewLayer>& previewLayer);
    // The mirroring that automatic adjustment chooses.
    bool automaticMirroringChoice() const;

    const std::vector<std::shared_ptr<AVCaptureInputPort>> inputPorts_;
    std::weak_ptr<AVCaptureOutput> output_;
    std::weak_ptr<AVCaptureVideoPreviewLayer> previewLayer_;
    const std::shared_ptr<detail::CaptureCallReporter> reporter_;

    std::atomic<bool> enabled_{true};
    std::atomic<bool> orientationSupported_{true};
    std::atomic<bool> stabilizationSupported_{true};
    std::atomic<bool> mirroringSupported_{true};
    std::atomic<int> orientation_{int(AVCaptureVideoOrientation::portrait)};
    std::atomic<int> preferredStabilization_{int(AVCaptureVideoStabilizationMode::off)};
    std::atomic<bool> automaticMirroring_{true};
    std::atomic<bool> manualMirrored_{false};
};
