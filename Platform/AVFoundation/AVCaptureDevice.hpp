#pragma once

#include <AVFoundation/AVMediaType.hpp>
#include <Foundation/NSObject.hpp>
#include <Support/PassKey.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AVCaptureDeviceInput;
class DispatchQueue;
class FrameSource;

// Where a camera sits. Raw values as on the platform; a device may report any other
// raw value, which code must tolerate.
enum class AVCaptureDevicePosition : int { unspecified = 0, back = 1, front = 2 };

using AVCaptureDeviceType = std::string;
inline const AVCaptureDeviceType AVCaptureDeviceTypeBuiltInWideAngleCamera =
    "AVCaptureDeviceTypeBuiltInWideAngleCamera";

// Whether the user lets the application use a kind of media. Raw values as on the
// platform; other raw values may be stored and reported.
enum class AVAuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// A capture device: one camera of the machine.
//
// There are no camera drivers behind this class. The process keeps a catalogue of
// devices that the host application (or a test) fills in before any session asks
// for a camera; each camera shows the pictures of a frame source:
//
//     auto clip = FileFrameSource::make("Resources/default_clip.avi");
//     clip->startRealTime();                         // paced by its own thread
//     AVCaptureDevice::setDevices({
//         AVCaptureDevice::makeCamera(AVCaptureDevicePosition::front, clip),
//         AVCaptureDevice::makeCamera(AVCaptureDevicePosition::back, WebcamFrameSource::make("/dev/video0")),
//     });
//     AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::authorized);
//
// An empty catalogue is a machine without cameras; leaving out the front (or back)
// camera models a device that lacks it. Tests use a SyntheticFrameSource that they
// step by hand, and may configure odd devices through `make(Configuration)` (any raw
// position, no video, connections without some settings). Changing the catalogue
// does not touch inputs already made.
//
// Camera permission is process-wide too: `authorizationStatus` reports what the host
// set (or what the last answered request left), and `requestAccess` asks the prompt
// the host installed with `setAccessPrompt`.
class AVCaptureDevice : public NSObject {
public:
    // Which settings the connections that carry a device's pictures support. A real
    // camera supports all three; tests turn them off to reach the other paths.
    struct ConnectionCapabilities {
        bool videoOrientation = true;
        bool videoStabilization = true;
        bool videoMirroring = true;
    };
    struct Configuration {
        AVCaptureDevicePosition position = AVCaptureDevicePosition::front;
        // What the camera shows; none for a camera that never delivers a picture.
        std::shared_ptr<FrameSource> frameSource;
        // "" gives "Front Camera", "Back Camera" or "Camera".
        std::string localizedName;
        AVCaptureDeviceType deviceType = AVCaptureDeviceTypeBuiltInWideAngleCamera;
        std::vector<AVMediaType> mediaTypes{AVMediaTypeVideo};
        ConnectionCapabilities connectionCapabilities;
    };

    static std::shared_ptr<AVCaptureDevice> make(Configuration configuration);
    // A built-in wide-angle video camera at `position` showing `source`.
    static std::shared_ptr<AVCaptureDevice> makeCamera(AVCaptureDevicePosition position,
                                                       std::shared_ptr<FrameSource> source);

    // The catalogue. Thread-safe.
    static void setDevices(std::vector<std::shared_ptr<AVCaptureDevice>> devices);
    static std::vector<std::shared_ptr<AVCaptureDevice>> devices();
    // The first catalogued device of that type and position that carries `mediaType`
    // (any media when none is given), or none. `unspecified` matches any position.
    static std::shared_ptr<AVCaptureDevice> defaultDevice(const AVCaptureDeviceType& deviceType,
                                                          const std::optional<AVMediaType>& mediaType,
                                                          AVCaptureDevicePosition position);

    // Permission. Readable from any thread.
    static AVAuthorizationStatus authorizationStatus(const AVMediaType& mediaType);
    // Asks the installed prompt, whatever the current status. The handler is called
    // once with the answer, on the thread that answers (at once on the calling thread,
    // or later on another); before it runs, the status already reflects the answer
    // (authorized or denied). Without a prompt the request is answered at once with
    // whether the status is authorized.
    static void requestAccess(const AVMediaType& mediaType,
                              std::function<void(bool granted)> completionHandler);

    // Permission as the host (or a test) sets it up.
    using AccessAnswer = std::function<void(bool granted)>;
    // Called inside `requestAccess` on the caller's thread; it answers by calling
    // `answer` once, now or later, from any thread. Further calls are ignored.
    using AccessPrompt = std::function<void(const AVMediaType& mediaType, AccessAnswer answer)>;
    static void setAuthorizationStatus(const AVMediaType& mediaType, AVAuthorizationStatus status);
    static void setAccessPrompt(AccessPrompt prompt);
    // A prompt the user answers at once.
    static AccessPrompt immediatePrompt(bool granted);
    // A prompt answered later, from a block on `queue` (another thread).
    static AccessPrompt deferredPrompt(bool granted, std::shared_ptr<DispatchQueue> queue);
    // No cameras, every status not determined, no prompt.
    static void resetToDefaults();

    const std::string& localizedName() const { return localizedName_; }
    AVCaptureDevicePosition position() const { return position_; }
    const AVCaptureDeviceType& deviceType() const { return deviceType_; }
    bool hasMediaType(const AVMediaType& mediaType) const;
    const std::shared_ptr<FrameSource>& frameSource() const { return frameSource_; }
    const ConnectionCapabilities& connectionCapabilities() const { return capabilities_; }

    // Whether device inputs made for it fail, as for a camera that another application
    // holds.
    bool failsToOpen(detail::PassKey<AVCaptureDeviceInput>) const { return failsToOpen_.load(); }

private:
    friend class AVCaptureDeviceTestApi;

    explicit AVCaptureDevice(Configuration configuration);

    std::string localizedName_;
    AVCaptureDevicePosition position_;
    AVCaptureDeviceType deviceType_;
    std::vector<AVMediaType> mediaTypes_;
    std::shared_ptr<FrameSource> frameSource_;
    ConnectionCapabilities capabilities_;
    std::atomic<bool> failsToOpen_{false};
};
