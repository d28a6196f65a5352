#pragma once

#include <AVFoundation/AVMediaType.hpp>
#include <Foundation/NSObject.hpp>

#include <memory>
#include <string>
#include <vector>

class AVCaptureInput;

// One stream of an input (its video, its audio...). A connection links ports to an
// output. A port refers to its input weakly: the input owns its ports.
class AVCaptureInputPort : public NSObject {
public:
    static std::shared_ptr<AVCaptureInputPort> make(const std::shared_ptr<AVCaptureInput>& input,
                                                    AVMediaType mediaType);

    // The input the port belongs to; none once that input is gone.
    std::shared_ptr<AVCaptureInput> input() const { return input_.lock(); }
    const AVMediaType& mediaType() const { return mediaType_; }

private:
    AVCaptureInputPort(std::weak_ptr<AVCaptureInput> input, AVMediaType mediaType)
        : input_(std::move(input)), mediaType_(std::move(mediaType)) {}

    std::weak_ptr<AVCaptureInput> input_;
    AVMediaType mediaType_;
};

// Something a capture session takes media from. Camera inputs are
// AVCaptureDeviceInput; other kinds exist, so code that wants a camera tests the
// dynamic type.
class AVCaptureInput : public NSObject {
public:
    // Fixed when the input is made.
    const std::vector<std::shared_ptr<AVCaptureInputPort>>& ports() const { return ports_; }
    // How the input appears in reported calls and in messages.
    virtual std::string logName() const = 0;

protected:
    AVCaptureInput() = default;
    // Called once by the factory of a subclass, after the input is shared.
    void makePorts(const std::vector<AVMediaType>& mediaTypes);

private:
    std::vector<std::shared_ptr<AVCaptureInputPort>> ports_;
};
