#include <AVFoundation/AVCaptureSession.hpp>

#include <AVFoundation/AVCaptureDeviceInput.hpp>
#include <AVFoundation/AVCaptureVideoDataOutput.hpp>
#include <AVFoundation/AVCaptureVideoPreviewLayer.hpp>
#include <AVFoundation/FrameSources/FrameRenderer.hpp>
#include <AVFoundation/FrameSources/FrameSource.hpp>
#include <CoreMedia/CMSampleBuffer.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
template <class T>
std::shared_ptr<const std::vector<T>> appended(const std::shared_ptr<const std::vector<T>>& list, T item) {
    auto next = list ? std::make_shared<std::vector<T>>(*list) : std::make_shared<std::vector<T>>();
    next->push_back(std::move(item));
    return next;
}

template <class T> bool contains(const std::shared_ptr<const std::vector<T>>& list, const T& item) {
    return list && std::find(list->begin(), list->end(), item) != list->end();
}

template <class T>
std::shared_ptr<const std::vector<T>> without(const std::shared_ptr<const std::vector<T>>& list,
                                              const T& item) {
    auto next = std::make_shared<std::vector<T>>();
    if (list) {
        std::copy_if(list->begin(), list->end(), std::back_inserter(*next),
                     [&](const T& x) { return x != item; });
    }
    return next;
}

std::shared_ptr<AVCaptureInputPort> videoPort(const std::shared_ptr<AVCaptureInput>& input) {
    for (const auto& port : input->ports()) {
        if (port->mediaType() == AVMediaTypeVideo) {
            return port;
        }
    }
    return nullptr;
}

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
    : log_(std::make_shared<AVCaptureCallLog>()), renderer_(std::make_unique<FrameRenderer>()) {}

std::shared_ptr<AVCaptureSession> AVCaptureSession::make() {
    return std::shared_ptr<AVCaptureSession>(new AVCaptureSession());
}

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
    log_->record("session", std::string("setAutomaticallyConfiguresCaptureDeviceForWideColor(") +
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
    log_->record("session", "setSessionPreset(" + preset + ")");
    if (!canSetSessionPreset(preset)) {
        complain("the preset \"" + preset + "\" is not supported; the preset is left unchanged.");
        return;
    }
    std::lock_guard lock(mutex_);
    preset_ = preset;
}

AVSnapshot<std::shared_ptr<AVCaptureInput>> AVCaptureSession::inputs() const {
    std::lock_guard lock(mutex_);
    return AVSnapshot<std::shared_ptr<AVCaptureInput>>(inputs_);
}

AVSnapshot<std::shared_ptr<AVCaptureOutput>> AVCaptureSession::outputs() const {
    std::lock_guard lock(mutex_);
    return AVSnapshot<std::shared_ptr<AVCaptureOutput>>(outputs_);
}

bool AVCaptureSession::canAddInputLocked(const std::shared_ptr<AVCaptureInput>& input) const {
    return input && !contains(inputs_, input);
}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureInput>& input) const {
    log_->record("session", "canAddInput(" + nameOf(input) + ")");
    InputFilter handler;
    {
        std::lock_guard lock(mutex_);
        if (!canAddInputLocked(input)) {
            return false;
        }
        handler = canAddInputHandler_;
    }
    return !handler || handler(input);
}

void AVCaptureSession::addInput(const std::shared_ptr<AVCaptureInput>& input) {
    log_->record("session", "addInput(" + nameOf(input) + ")");
    InputFilter handler;
    {
        std::lock_guard lock(mutex_);
        handler = canAddInputHandler_;
    }
    const bool accepted = input && (!handler || handler(input));
    std::lock_guard lock(mutex_);
    if (!accepted || !canAddInputLocked(input)) {
        complain("cannot add the input " + nameOf(input) + "; it is ignored.");
        return;
    }
    inputs_ = appended(inputs_, input);
    if (outputs_) {
        for (const auto& output : *outputs_) {
            connectLocked(input, output);
        }
    }
    for (const auto& weakLayer : previewLayers_) {
        if (auto layer = weakLayer.lock()) {
            connectLocked(input, layer);
        }
    }
    if (running_) {
        subscribeLocked(input);
    }
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureInput>& input) {
    log_->record("session", "removeInput(" + nameOf(input) + ")");
    std::vector<Subscription> ended;
    {
        std::lock_guard lock(mutex_);
        if (!contains(inputs_, input)) {
            return;
        }
        inputs_ = without(inputs_, input);
        if (outputs_) {
            for (const auto& output : *outputs_) {
                output->connections_.removeForInput(input.get());
            }
        }
        for (const auto& weakLayer : previewLayers_) {
            if (auto layer = weakLayer.lock()) {
                layer->connections_.removeForInput(input.get());
            }
        }
        ended = unsubscribeLocked(input.get());
    }
    for (auto& subscription : ended) {
        subscription.source->removeSink(subscription.sink);
    }
}

bool AVCaptureSession::canAddOutput(const std::shared_ptr<AVCaptureOutput>& output) const {
    log_->record("session", "canAddOutput(" + (output ? output->logName() : std::string("none")) + ")");
    std::lock_guard lock(mutex_);
    return output && !contains(outputs_, output) && !output->session();
}

void AVCaptureSession::addOutput(const std::shared_ptr<AVCaptureOutput>& output) {
    log_->record("session", "addOutput(" + (output ? output->logName() : std::string("none")) + ")");
    std::lock_guard lock(mutex_);
    if (!output || contains(outputs_, output) || output->session()) {
        complain("cannot add the output; it is already in a session (or missing). It is ignored.");
        return;
    }
    {
        std::lock_guard outputLock(output->mutex_);
        output->session_ = sharedAs<AVCaptureSession>();
    }
    outputs_ = appended(outputs_, output);
    if (inputs_) {
        for (const auto& input : *inputs_) {
            connectLocked(input, output);
        }
    }
}

void AVCaptureSession::removeOutput(const std::shared_ptr<AVCaptureOutput>& output) {
    log_->record("session", "removeOutput(" + (output ? output->logName() : std::string("none")) + ")");
    std::lock_guard lock(mutex_);
    if (!contains(outputs_, output)) {
        return;
    }
    outputs_ = without(outputs_, output);
    output->connections_.clear();
    std::lock_guard outputLock(output->mutex_);
    output->session_.reset();
}

void AVCaptureSession::beginConfiguration() {
    log_->record("session", "beginConfiguration");
    std::lock_guard lock(mutex_);
    ++configurationDepth_;
}

void AVCaptureSession::commitConfiguration() {
    log_->record("session", "commitConfiguration");
    std::lock_guard lock(mutex_);
    if (configurationDepth_ == 0) {
        complain("commitConfiguration without beginConfiguration is ignored.");
        return;
    }
    --configurationDepth_;
}

void AVCaptureSession::startRunning() {
    log_->record("session", "startRunning");
    std::lock_guard lock(mutex_);
    if (running_) {
        return;
    }
    running_ = true;
    if (inputs_) {
        for (const auto& input : *inputs_) {
            subscribeLocked(input);
        }
    }
}

void AVCaptureSession::stopRunning() {
    log_->record("session", "stopRunning");
    std::vector<Subscription> ended;
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
        running_ = false;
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

void AVCaptureSession::setCanAddInputHandler(InputFilter handler) {
    std::lock_guard lock(mutex_);
    canAddInputHandler_ = std::move(handler);
}

void AVCaptureSession::connectLocked(const std::shared_ptr<AVCaptureInput>& input,
                                     const std::shared_ptr<AVCaptureOutput>& output) {
    auto port = videoPort(input);
    if (!port || !std::dynamic_pointer_cast<AVCaptureVideoDataOutput>(output)) {
        return;
    }
    output->connections_.add(AVCaptureConnection::makeLinked({port}, log_, output, nullptr));
}

void AVCaptureSession::connectLocked(const std::shared_ptr<AVCaptureInput>& input,
                                     const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer) {
    if (auto port = videoPort(input)) {
        layer->connections_.add(AVCaptureConnection::makeLinked({port}, log_, nullptr, layer));
    }
}

void AVCaptureSession::attachPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer) {
    std::lock_guard lock(mutex_);
    previewLayers_.erase(std::remove_if(previewLayers_.begin(), previewLayers_.end(),
                                        [](const auto& weak) { return weak.expired(); }),
                         previewLayers_.end());
    previewLayers_.push_back(layer);
    if (inputs_) {
        for (const auto& input : *inputs_) {
            connectLocked(input, layer);
        }
    }
}

void AVCaptureSession::subscribeLocked(const std::shared_ptr<AVCaptureInput>& input) {
    auto source = frameSourceOf(input);
    if (!source || !videoPort(input)) {
        return;
    }
    std::weak_ptr<AVCaptureSession> weakSession = sharedAs<AVCaptureSession>();
    std::weak_ptr<AVCaptureInput> weakInput = input;
    auto sink = source->addSink([weakSession, weakInput](const SourceFrame& frame) {
        auto session = weakSession.lock();
        auto input = weakInput.lock();
        if (session && input) {
            session->deliverFrame(input, frame);
        }
    });
    subscriptions_.push_back({input, std::move(source), sink});
}

std::vector<AVCaptureSession::Subscription> AVCaptureSession::unsubscribeLocked(const AVCaptureInput* input) {
    std::vector<Subscription> ended;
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
        if (!running_ || configurationDepth_ > 0 || !contains(inputs_, input)) {
            return;
        }
        auto carries = [&](const std::shared_ptr<AVCaptureConnection>& c) {
            return c->isEnabled() && c->sourceInput() == input;
        };
        if (outputs_) {
            for (const auto& output : *outputs_) {
                auto videoOutput = std::dynamic_pointer_cast<AVCaptureVideoDataOutput>(output);
                for (const auto& connection : output->connections()) {
                    if (videoOutput && carries(connection)) {
                        targets.push_back({connection, videoOutput, nullptr});
                    }
                }
            }
        }
        for (const auto& weakLayer : previewLayers_) {
            if (auto layer = weakLayer.lock()) {
                for (const auto& connection : layer->connections_.snapshot()) {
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

    auto source = frameSourceOf(input);
    const auto native = source ? source->nativeOrientation() : AVCaptureVideoOrientation::portrait;
    const CMTime time = CMTime::make(std::llround(frame.time * 1'000'000), 1'000'000);

    // Connections with equal settings share one rendered picture.
    struct Rendered {
        int degrees;
        bool mirrored;
        OSType format;
        CVPixelBufferRef buffer;
    };
    std::vector<Rendered> rendered;
    auto pictureFor = [&](const AVCaptureConnection& connection, OSType format) -> CVPixelBufferRef {
        if (frame.image.empty()) {
            return nullptr;
        }
        const int degrees = AVCaptureVideoOrientationClockwiseDegrees(native, connection.videoOrientation());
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

    for (const auto& target : targets) {
        if (target.output) {
            // A frame the delegate has no time for is dropped before any work is spent on it.
            if (target.output->alwaysDiscardsLateVideoFrames() && target.output->isDelegateBusy()) {
                target.output->countDroppedFrame();
                continue;
            }
            auto sample = CMSampleBuffer::make(
                pictureFor(*target.connection, target.output->pixelFormatType()), time, frame.index);
            target.output->deliver(sample, target.connection);
        } else if (auto picture =
                       pictureFor(*target.connection, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange)) {
            target.layer->takePicture(std::move(picture));
        }
    }
}
