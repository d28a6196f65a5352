/*
 * Moves frames from camera inputs to outputs and preview layers. Inputs and outputs sit in
 * copy-on-write lists, and adding either side links each camera input's video port to each video
 * data output and each live preview layer through a connection. Starting subscribes a sink to each
 * device input's frame source, and that sink calls deliverFrame. deliverFrame gathers the enabled
 * connections for that input under mutex_, then renders outside the lock one picture per distinct
 * turn, mirror and format, and hands it to outputs as sample buffers or to layers as their latest
 * picture. Removing an input, stopping and destruction take subscriptions out under the lock and
 * detach their sinks only after releasing it.
 */
#include <AVFoundation/AVCaptureSession.hpp>

#include <AVFoundation/AVCaptureDeviceInput.hpp>
#include <AVFoundation/AVCaptureVideoDataOutput.hpp>
#include <AVFoundation/AVCaptureVideoPreviewLayer.hpp>
#include <AVFoundation/Diagnostics/CaptureCallReporter.hpp>
#include <AVFoundation/FrameSources/FrameRenderer.hpp>
#include <AVFoundation/FrameSources/FrameSource.hpp>
#include <CoreMedia/CMSampleBuffer.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// How far (degrees clockwise, 0/90/180/270) a picture that is upright in `from` must
// be turned to be upright in `to`. Unknown raw values count as no turn.
int clockwiseDegrees(AVCaptureVideoOrientation from, AVCaptureVideoOrientation to) {
    // Maps each orientation to its clockwise turn from portrait; any raw value outside the four
    // cases gets -1, which the caller treats as no turn.
    auto angle = [](AVCaptureVideoOrientation o) {
        switch (o) {
        case AVCaptureVideoOrientation::portrait:
            return 0;
        case AVCaptureVideoOrientation::landscapeLeft:
            return 90;
        case AVCaptureVideoOrientation::portraitUpsideDown:
            return 180;
        case AVCaptureVideoOrientation::landscapeRight:
            return 270;
        }
        return -1;
    };
    int a = angle(from), b = angle(to);
    if (a < 0 || b < 0) {
        return 0;
    }
    // Adding 360 before the second modulo keeps the result in 0..359 when b is less than a: from
    // landscapeRight (270) to portrait (0), (0 - 270) % 360 is -270, plus 360 gives 90.
    return ((b - a) % 360 + 360) % 360;
}

// Drops the connections that carry `input`'s frames.
void disconnect(detail::CopyOnWriteList<std::shared_ptr<AVCaptureConnection>>& connections,
                const AVCaptureInput* input) {
    // Matches by raw pointer, so it works for an input that the caller's list no longer holds.
    connections.removeIf(
        [input](const auto& connection) { return connection->sourceInput().get() == input; });
}

// Returns the first port whose media type is video, or null; an input without one never gets a
// connection or a subscription.
std::shared_ptr<AVCaptureInputPort> videoPort(const std::shared_ptr<AVCaptureInput>& input) {
    for (const auto& port : input->ports()) {
        if (port->mediaType() == AVMediaTypeVideo) {
            return port;
        }
    }
    return nullptr;
}

// Only device inputs have a frame source; any other input yields null and so is never subscribed.
std::shared_ptr<FrameSource> frameSourceOf(const std::shared_ptr<AVCaptureInput>& input) {
    auto deviceInput = std::dynamic_pointer_cast<AVCaptureDeviceInput>(input);
    return deviceInput ? deviceInput->device()->frameSource() : nullptr;
}

std::string nameOf(const std::shared_ptr<AVCaptureInput>& input) {
    return input ? input->logName() : "none";
}

void complain(const std::string& message) {
    std::fprintf(stderr, "AVCaptureSession: %s\n", message.c_str());
}
} // namespace

AVCaptureSession::AVCaptureSession()
    : reporter_(std::make_shared<detail::CaptureCallReporter>()),
      renderer_(std::make_unique<FrameRenderer>()) {}

// The constructor is private, so every session is owned by a shared_ptr from the start.
std::shared_ptr<AVCaptureSession> AVCaptureSession::make() {
    return std::shared_ptr<AVCaptureSession>(new AVCaptureSession());
}

// Ends every subscription as stopRunning does; sinks that still fire cannot reach this session
// because they hold it weakly.
AVCaptureSession::~AVCaptureSession() {
    std::vector<Subscription> ended;
    {
        std::lock_guard lock(mutex_);
        ended = unsubscribeLocked(nullptr);
    }
    for (auto& subscription : ended) {
        subscription.source->removeSink(subscription.sink);
    }
}

void AVCaptureSession::setAutomaticallyConfiguresCaptureDeviceForWideColor(bool configures) {
    reporter_->report("session", std::string("setAutomaticallyConfiguresCaptureDeviceForWideColor(") +
                                     (configures ? "true" : "false") + ")");
    std::lock_guard lock(mutex_);
    wideColor_ = configures;
}

bool AVCaptureSession::automaticallyConfiguresCaptureDeviceForWideColor() const {
    std::lock_guard lock(mutex_);
    return wideColor_;
}

std::optional<AVCaptureSessionPreset> AVCaptureSession::sessionPreset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

bool AVCaptureSession::canSetSessionPreset(const AVCaptureSessionPreset& preset) const {
    return preset == AVCaptureSessionPresetHigh || preset == AVCaptureSessionPresetMedium ||
           preset == AVCaptureSessionPresetLow || preset == AVCaptureSessionPresetPhoto;
}

void AVCaptureSession::setSessionPreset(const AVCaptureSessionPreset& preset) {
    reporter_->report("session", "setSessionPreset(" + preset + ")");
    // The call is reported before the check, so refused presets still show up in the report.
    if (!canSetSessionPreset(preset)) {
        complain("the preset \"" + preset + "\" is not supported; the preset is left unchanged.");
        return;
    }
    std::lock_guard lock(mutex_);
    preset_ = preset;
}

detail::ListSnapshot<std::shared_ptr<AVCaptureInput>> AVCaptureSession::inputs() const {
    return inputs_.snapshot();
}

detail::ListSnapshot<std::shared_ptr<AVCaptureOutput>> AVCaptureSession::outputs() const {
    return outputs_.snapshot();
}

bool AVCaptureSession::canAddInputLocked(const std::shared_ptr<AVCaptureInput>& input) const {
    return input && !inputs_.contains(input);
}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureInput>& input) const {
    reporter_->report("session", "canAddInput(" + nameOf(input) + ")");
    // The filter is copied under the lock and called after releasing it, so a filter that calls
    // back into the session does not deadlock on the non-recursive mutex_.
    InputFilter handler;
    {
        std::lock_guard lock(mutex_);
        if (!canAddInputLocked(input)) {
            return false;
        }
        handler = inputFilter_;
    }
    return !handler || handler(input);
}

void AVCaptureSession::addInput(const std::shared_ptr<AVCaptureInput>& input) {
    reporter_->report("session", "addInput(" + nameOf(input) + ")");
    InputFilter handler;
    {
        std::lock_guard lock(mutex_);
        handler = inputFilter_;
    }
    // Null inputs are refused before the filter ever sees them.
    const bool accepted = input && (!handler || handler(input));
    std::lock_guard lock(mutex_);
    // The built-in checks run again under the lock because another thread may have added the same
    // input while the filter ran.
    if (!accepted || !canAddInputLocked(input)) {
        complain("cannot add the input " + nameOf(input) + "; it is ignored.");
        return;
    }
    inputs_.append(input);
    // A new input is linked to every existing output and live preview layer here; addOutput and
    // attachPreviewLayer cover the opposite order.
    for (const auto& output : outputs_.snapshot()) {
        connectLocked(input, output);
    }
    for (const auto& weakLayer : previewLayers_) {
        if (auto layer = weakLayer.lock()) {
            connectLocked(input, layer);
        }
    }
    // While running, the new input delivers at once; otherwise startRunning subscribes it later.
    if (running_) {
        subscribeLocked(input);
    }
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureInput>& input) {
    reporter_->report("session", "removeInput(" + nameOf(input) + ")");
    std::vector<Subscription> ended;
    {
        std::lock_guard lock(mutex_);
        // An input that is not in the session leaves everything untouched.
        if (!inputs_.remove(input)) {
            return;
        }
        for (const auto& output : outputs_.snapshot()) {
            disconnect(output->connectionList({}), input.get());
        }
        for (const auto& weakLayer : previewLayers_) {
            if (auto layer = weakLayer.lock()) {
                disconnect(layer->connectionList({}), input.get());
            }
        }
        // Sinks are detached after unlocking, so the source's own locking never runs while mutex_
        // is held; a frame already on its way is stopped in deliverFrame by the inputs_ check.
        ended = unsubscribeLocked(input.get());
    }
    for (auto& subscription : ended) {
        subscription.source->removeSink(subscription.sink);
    }
}

bool AVCaptureSession::canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const {
    reporter_->report("session", "canAddOutput(" + (output ? output->logName() : std::string("none")) + ")");
    std::lock_guard lock(mutex_);
    // An output that already reports a session, this one or another, cannot be added; removeOutput
    // resets that link so the output can be added again.
    return output && !outputs_.contains(output) && !output->session();
}

void AVCaptureSession::addOutput(const std::shared_ptr<AVCaptureOutput>& output) {
    reporter_->report("session", "addOutput(" + (output ? output->logName() : std::string("none")) + ")");
    std::lock_guard lock(mutex_);
    if (!output || outputs_.contains(output) || output->session()) {
        complain("cannot add the output; it is already in a session (or missing). It is ignored.");
        return;
    }
    // The output learns its session before it is listed, then every present input is connected to
    // it.
    output->setSession({}, sharedAs<AVCaptureSession>());
    outputs_.append(output);
    for (const auto& input : inputs_.snapshot()) {
        connectLocked(input, output);
    }
}

void AVCaptureSession::removeOutput(const std::shared_ptr<AVCaptureOutput>& output) {
    reporter_->report("session", "removeOutput(" + (output ? output->logName() : std::string("none")) + ")");
    std::lock_guard lock(mutex_);
    if (!outputs_.remove(output)) {
        return;
    }
    // Connections are dropped and the session link reset, so a later addOutput on this or another
    // session succeeds.
    output->connectionList({}).clear();
    output->setSession({}, {});
}

void AVCaptureSession::beginConfiguration() {
    reporter_->report("session", "beginConfiguration");
    std::lock_guard lock(mutex_);
    // Nesting is counted: begin, begin, commit leaves the depth at 1, and frames stay held until
    // the second commit.
    ++configurationDepth_;
}

void AVCaptureSession::commitConfiguration() {
    reporter_->report("session", "commitConfiguration");
    std::lock_guard lock(mutex_);
    // An unmatched commit keeps the depth at zero instead of letting it go negative.
    if (configurationDepth_ == 0) {
        complain("commitConfiguration without beginConfiguration is ignored.");
        return;
    }
    --configurationDepth_;
}

void AVCaptureSession::startRunning() {
    reporter_->report("session", "startRunning");
    std::lock_guard lock(mutex_);
    // Without this check a second start would subscribe every input again and add a second sink
    // per source.
    if (running_) {
        return;
    }
    running_ = true;
    for (const auto& input : inputs_.snapshot()) {
        subscribeLocked(input);
    }
}

void AVCaptureSession::stopRunning() {
    reporter_->report("session", "stopRunning");
    std::vector<Subscription> ended;
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
        running_ = false;
        // A null input takes out every subscription, not just one input's.
        ended = unsubscribeLocked(nullptr);
    }
    for (auto& subscription : ended) {
        subscription.source->removeSink(subscription.sink);
    }
}

bool AVCaptureSession::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void AVCaptureSession::connectLocked(const std::shared_ptr<AVCaptureInput>& input,
                                     const std::shared_ptr<AVCaptureOutput>& output) {
    auto port = videoPort(input);
    // Only video data outputs get connections; other output kinds are listed but receive no frames
    // from this session.
    if (!port || !std::dynamic_pointer_cast<AVCaptureVideoDataOutput>(output)) {
        return;
    }
    output->connectionList({}).append(
        AVCaptureConnection::makeLinked({}, {port}, reporter_, output, nullptr));
}

void AVCaptureSession::connectLocked(const std::shared_ptr<AVCaptureInput>& input,
                                     const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer) {
    // Any input with a video port is linked to the layer, whatever its kind.
    if (auto port = videoPort(input)) {
        layer->connectionList({}).append(
            AVCaptureConnection::makeLinked({}, {port}, reporter_, nullptr, layer));
    }
}

void AVCaptureSession::attachPreviewLayer(detail::PassKey<AVCaptureVideoPreviewLayer>,
                                          const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer) {
    std::lock_guard lock(mutex_);
    // Expired layers are pruned on each attach, so the list does not keep growing with destroyed
    // layers.
    previewLayers_.erase(std::remove_if(previewLayers_.begin(), previewLayers_.end(),
                                        [](const auto& weak) { return weak.expired(); }),
                         previewLayers_.end());
    previewLayers_.push_back(layer);
    for (const auto& input : inputs_.snapshot()) {
        connectLocked(input, layer);
    }
}

void AVCaptureSession::subscribeLocked(const std::shared_ptr<AVCaptureInput>& input) {
    auto source = frameSourceOf(input);
    // Inputs without a frame source or a video port stay unsubscribed and add no sink.
    if (!source || !videoPort(input)) {
        return;
    }
    auto weakSession = weakAs<AVCaptureSession>();
    std::weak_ptr<AVCaptureInput> weakInput = input;
    // The sink holds session and input weakly so a subscription keeps neither alive; once either
    // is gone, frames are ignored until the sink is removed.
    auto sink = source->addSink([weakSession, weakInput](const SourceFrame& frame) {
        auto session = weakSession.lock();
        auto input = weakInput.lock();
        if (session && input) {
            session->deliverFrame(input, frame);
        }
    });
    // The source and sink id are kept so the sink can be removed later without looking the source
    // up again.
    subscriptions_.push_back({input, std::move(source), sink});
}

std::vector<AVCaptureSession::Subscription> AVCaptureSession::unsubscribeLocked(const AVCaptureInput* input) {
    std::vector<Subscription> ended;
    // stable_partition keeps subscriptions of other inputs first; with a null input the predicate
    // is false for every entry, so all of them move to the tail and into ended.
    auto it =
        std::stable_partition(subscriptions_.begin(), subscriptions_.end(),
                              [input](const Subscription& s) { return input && s.input.get() != input; });
    std::move(it, subscriptions_.end(), std::back_inserter(ended));
    subscriptions_.erase(it, subscriptions_.end());
    // The caller detaches the sinks after unlocking, so no source lock is taken here.
    return ended;
}

void AVCaptureSession::deliverFrame(const std::shared_ptr<AVCaptureInput>& input, const SourceFrame& frame) {
    struct Target {
        std::shared_ptr<AVCaptureConnection> connection;
        std::shared_ptr<AVCaptureVideoDataOutput> output;
        std::shared_ptr<AVCaptureVideoPreviewLayer> layer;
    };
    std::vector<Target> targets;
    {
        std::lock_guard lock(mutex_);
        // Frames are dropped while stopped, while any configuration bracket is open, or after the
        // input was removed, since a sink may still fire until it is detached outside the lock.
        if (!running_ || configurationDepth_ > 0 || !inputs_.contains(input)) {
            return;
        }
        // Disabled connections and connections fed by other inputs are skipped.
        auto carries = [&](const std::shared_ptr<AVCaptureConnection>& c) {
            return c->isEnabled() && c->sourceInput() == input;
        };
        for (const auto& output : outputs_.snapshot()) {
            auto videoOutput = std::dynamic_pointer_cast<AVCaptureVideoDataOutput>(output);
            for (const auto& connection : output->connections()) {
                if (videoOutput && carries(connection)) {
                    targets.push_back({connection, videoOutput, nullptr});
                }
            }
        }
        for (const auto& weakLayer : previewLayers_) {
            if (auto layer = weakLayer.lock()) {
                for (const auto& connection : layer->connectionList({}).snapshot()) {
                    if (carries(connection)) {
                        targets.push_back({connection, nullptr, layer});
                    }
                }
            }
        }
    }
    if (targets.empty()) {
        return;
    }

    // Turns are measured from the source's native orientation; without a source the picture counts
    // as upright in portrait.
    auto source = frameSourceOf(input);
    const auto native = source ? source->nativeOrientation() : AVCaptureVideoOrientation::portrait;
    // The frame time is scaled to a timescale of one million and rounded: 1.25 becomes 1250000
    // over 1000000.
    const CMTime time = CMTime::make(std::llround(frame.time * 1'000'000), 1'000'000);

    // Connections with equal settings share one rendered picture.
    struct Rendered {
        int degrees;
        bool mirrored;
        OSType format;
        CVPixelBufferRef buffer;
    };
    // Filled lazily during this delivery only: two outputs asking for BGRA at the same orientation
    // and mirroring share one render, and a layer adds a second one unless an output also asked
    // for '420v'.
    std::vector<Rendered> rendered;
    auto pictureFor = [&](const AVCaptureConnection& connection, OSType format) -> CVPixelBufferRef {
        // A frame without an image gives no buffer: outputs still get a sample built with null,
        // layers get nothing.
        if (frame.image.empty()) {
            return nullptr;
        }
        const int degrees = clockwiseDegrees(native, connection.videoOrientation());
        const bool mirrored = connection.isVideoMirrored();
        for (const auto& r : rendered) {
            if (r.degrees == degrees && r.mirrored == mirrored && r.format == format) {
                return r.buffer;
            }
        }
        auto buffer = renderer_->render(frame.image, degrees, mirrored, format);
        rendered.push_back({degrees, mirrored, format, buffer});
        return buffer;
    };

    // Rendering and handing over happen outside mutex_, so a slow render never blocks other
    // session calls.
    for (const auto& target : targets) {
        if (target.output) {
            // A frame the delegate has no time for is dropped before any work is spent on it.
            if (target.output->alwaysDiscardsLateVideoFrames() && target.output->isDelegateBusy()) {
                // The drop is counted on the output so its droppedFrameCount includes frames
                // stopped here.
                target.output->countDroppedFrame({});
                continue;
            }
            auto sample = CMSampleBuffer::make(
                pictureFor(*target.connection, target.output->pixelFormatType()), time, frame.index);
            // deliver may still drop the frame if the delegate became busy after the check above.
            target.output->deliver(sample, target.connection);
        } else if (auto picture =
                       pictureFor(*target.connection, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange)) {
            target.layer->takePicture({}, std::move(picture));
        }
    }
}
