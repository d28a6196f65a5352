#pragma once

#include <AVFoundation/AVCaptureConnection.hpp>
#include <AVFoundation/AVMediaType.hpp>
#include <Foundation/NSObject.hpp>
#include <Support/CopyOnWriteList.hpp>
#include <Support/PassKey.hpp>

#include <memory>
#include <mutex>
#include <string>

class AVCaptureSession;

// Something a capture session hands media to. The session gives an output one
// connection for each camera input it has, and takes it away with the input.
class AVCaptureOutput : public NSObject {
public:
    // Ordered snapshot; empty while the session has no camera input.
    detail::ListSnapshot<std::shared_ptr<AVCaptureConnection>> connections() const {
        return connections_.snapshot();
    }
    // The first connection with a port of that media type, or none.
    std::shared_ptr<AVCaptureConnection> connectionWithMediaType(const AVMediaType& mediaType) const;
    // The session the output was added to, while it exists.
    std::shared_ptr<AVCaptureSession> session() const;
    virtual std::string logName() const = 0;

    // The session keeps the connections and the link to itself up to date as inputs
    // and outputs come and go.
    detail::CopyOnWriteList<std::shared_ptr<AVCaptureConnection>>&
    connectionList(detail::PassKey<AVCaptureSession>) {
        return connections_;
    }
    void setSession(detail::PassKey<AVCaptureSession>, std::weak_ptr<AVCaptureSession> session);

protected:
    AVCaptureOutput() = default;

private:
    detail::CopyOnWriteList<std::shared_ptr<AVCaptureConnection>> connections_;
    mutable std::mutex mutex_;
    std::weak_ptr<AVCaptureSession> session_;
};
