#pragma once

#include <AVFoundation/AVCaptureInput.hpp>
#include <AVFoundation/AVCaptureOutput.hpp>
#include <Foundation/NSObject.hpp>
#include <Support/CopyOnWriteList.hpp>
#include <Support/PassKey.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AVCaptureConnection;
class AVCaptureVideoPreviewLayer;
class FrameRenderer;
class FrameSource;
struct SourceFrame;
namespace detail {
class CaptureCallReporter;
}

using AVCaptureSessionPreset = std::string;
inline const AVCaptureSessionPreset AVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";
inline const AVCaptureSessionPreset AVCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
inline const AVCaptureSessionPreset AVCaptureSessionPresetLow = "AVCaptureSessionPresetLow";
inline const AVCaptureSessionPreset AVCaptureSessionPresetPhoto = "AVCaptureSessionPresetPhoto";

// Moves pictures from camera inputs to outputs and preview layers.
//
// While running, the session takes every frame of each camera input's frame source,
// shapes it for each connection (turn, mirror, pixel format) and hands it on: to a
// video data output's delegate, and to preview layers as their latest picture.
// Between `beginConfiguration` and the matching `commitConfiguration` inputs and
// outputs change at once but no frame is delivered, so the change takes effect as a
// whole at the commit.
//
// Inputs and outputs may be added and removed at any time, inside configuration
// brackets or not, running or not. Every member is safe from any thread: the main
// thread, a session queue and a frame queue may use one session together.
class AVCaptureSession : public NSObject {
public:
    static std::shared_ptr<AVCaptureSession> make();
    ~AVCaptureSession() override;

    void setAutomaticallyConfiguresCaptureDeviceForWideColor(bool configures);
    bool automaticallyConfiguresCaptureDeviceForWideColor() const;

    // None until one is set. Recorded; frames keep their source's size.
    std::optional<AVCaptureSessionPreset> sessionPreset() const;
    bool canSetSessionPreset(const AVCaptureSessionPreset& preset) const;
    void setSessionPreset(const AVCaptureSessionPreset& preset);

    // In the order they were added. A snapshot: later changes do not show in it.
    detail::ListSnapshot<std::shared_ptr<AVCaptureInput>> inputs() const;
    // False for no input and for an input already added.
    bool canAddInput(const std::shared_ptr<AVCaptureInput>& input) const;
    // An input that cannot be added is refused with a message on stderr.
    void addInput(const std::shared_ptr<AVCaptureInput>& input);
    void removeInput(const std::shared_ptr<AVCaptureInput>& input);

    detail::ListSnapshot<std::shared_ptr<AVCaptureOutput>> outputs() const;
    bool canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<AVCaptureOutput>& output);
    void removeOutput(const std::shared_ptr<AVCaptureOutput>& output);

    // May nest; frames flow again when the outermost bracket closes.
    void beginConfiguration();
    void commitConfiguration();

    // Synchronous. A running session starts nothing new; a session without inputs
    // runs and delivers nothing. Stopping keeps the whole configuration.
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // A layer made for this session: it gets a connection for every camera input.
    void attachPreviewLayer(detail::PassKey<AVCaptureVideoPreviewLayer>,
                            const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer);
    // Where this session and the connections it made report the calls made on them;
    // a connection made for one of its outputs reports there too.
    const std::shared_ptr<detail::CaptureCallReporter>&
    callReporter(detail::PassKey<AVCaptureConnection>) const {
        return reporter_;
    }

private:
    friend class AVCaptureSessionTestApi;

    // Decides, after the built-in checks, whether an input may be added.
    using InputFilter = std::function<bool(const std::shared_ptr<AVCaptureInput>& input)>;

    struct Subscription {
        std::shared_ptr<AVCaptureInput> input;
        std::shared_ptr<FrameSource> source;
        std::uint64_t sink;
    };

    AVCaptureSession();
    bool canAddInputLocked(const std::shared_ptr<AVCaptureInput>& input) const;
    void connectLocked(const std::shared_ptr<AVCaptureInput>& input,
                       const std::shared_ptr<AVCaptureOutput>& output);
    void connectLocked(const std::shared_ptr<AVCaptureInput>& input,
                       const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer);
    void subscribeLocked(const std::shared_ptr<AVCaptureInput>& input);
    std::vector<Subscription> unsubscribeLocked(const AVCaptureInput* input); // all when null
    void deliverFrame(const std::shared_ptr<AVCaptureInput>& input, const SourceFrame& frame);

    const std::shared_ptr<detail::CaptureCallReporter> reporter_;
    const std::unique_ptr<FrameRenderer> renderer_;

    // Guards what follows. The two lists have locks of their own, so snapshots of them
    // never wait for this one; they change only under it.
    mutable std::mutex mutex_;
    bool wideColor_ = false;
    std::optional<AVCaptureSessionPreset> preset_;
    detail::CopyOnWriteList<std::shared_ptr<AVCaptureInput>> inputs_;
    detail::CopyOnWriteList<std::shared_ptr<AVCaptureOutput>> outputs_;
    std::vector<std::weak_ptr<AVCaptureVideoPreviewLayer>> previewLayers_;
    std::vector<Subscription> subscriptions_;
    bool running_ = false;
    int configurationDepth_ = 0;
    InputFilter inputFilter_;
};
