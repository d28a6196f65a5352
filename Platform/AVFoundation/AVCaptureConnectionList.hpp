#pragma once

#include <AVFoundation/AVCaptureConnection.hpp>
#include <AVFoundation/AVSnapshot.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

// The connections of an output or a preview layer: replaced as a whole on every
// change, so readers take a snapshot without copying the list. Thread-safe.
class AVCaptureConnectionList {
public:
    using Connection = std::shared_ptr<AVCaptureConnection>;

    AVSnapshot<Connection> snapshot() const {
        std::lock_guard lock(mutex_);
        return AVSnapshot<Connection>(items_);
    }
    void add(Connection connection) {
        std::lock_guard lock(mutex_);
        auto next = items_ ? std::make_shared<std::vector<Connection>>(*items_)
                           : std::make_shared<std::vector<Connection>>();
        next->push_back(std::move(connection));
        items_ = std::move(next);
    }
    // Drops the connections that carry `input`'s frames.
    void removeForInput(const AVCaptureInput* input) {
        std::lock_guard lock(mutex_);
        if (!items_) {
            return;
        }
        auto next = std::make_shared<std::vector<Connection>>(*items_);
        next->erase(std::remove_if(next->begin(), next->end(),
                                   [input](const Connection& c) {
                                       return !c->inputPorts().empty() &&
                                              c->inputPorts().front()->input().get() == input;
                                   }),
                    next->end());
        items_ = std::move(next);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<Connection>> items_;
};
