/*
 * Finds an output's connections by media type and guards the link to its session with a mutex.
 */
#include <AVFoundation/AVCaptureOutput.hpp>

// Scans an ordered snapshot; the first connection with any port of that type wins.
std::shared_ptr<AVCaptureConnection>
AVCaptureOutput::connectionWithMediaType(const AVMediaType& mediaType) const {
    for (const auto& connection : connections()) {
        for (const auto& port : connection->inputPorts()) {
            if (port->mediaType() == mediaType) {
                return connection;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<AVCaptureSession> AVCaptureOutput::session() const {
    std::lock_guard lock(mutex_);
    // Returns none once the session is destroyed.
    return session_.lock();
}

void AVCaptureOutput::setSession(detail::PassKey<AVCaptureSession>, std::weak_ptr<AVCaptureSession> session) {
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
}
