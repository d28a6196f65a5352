#include <CoreMedia/CVPixelBufferPool.hpp>

#include <mutex>
#include <vector>

// Shared with the deleters of the buffers handed out, which may outlive the pool.
struct CVPixelBufferPool::State {
    std::mutex mutex;
    std::vector<std::unique_ptr<CVPixelBuffer>> idle;
    std::size_t maximumRetained = 0;
    std::size_t allocations = 0;
    bool open = true;
};

namespace {
// Returns a released buffer to its pool. The release of the last reference happens
// before the lock below, so the next user of the buffer sees every earlier access
// as finished.
struct Recycler {
    std::weak_ptr<CVPixelBufferPool::State> state;
    void operator()(CVPixelBuffer* buffer) const {
        std::unique_ptr<CVPixelBuffer> owned(buffer);
        if (auto pool = state.lock()) {
            std::lock_guard lock(pool->mutex);
            if (pool->open && pool->idle.size() < pool->maximumRetained) {
                pool->idle.push_back(std::move(owned));
            }
        }
    }
};
} // namespace

std::shared_ptr<CVPixelBufferPool> CVPixelBufferPool::make(std::size_t width, std::size_t height,
                                                           OSType format, std::size_t maximumRetained) {
    // Fails early (and the same way as CVPixelBuffer::make) on a bad size or format.
    CVPixelBuffer::allocate({}, width, height, format);
    return std::shared_ptr<CVPixelBufferPool>(new CVPixelBufferPool(width, height, format, maximumRetained));
}

CVPixelBufferPool::CVPixelBufferPool(std::size_t width, std::size_t height, OSType format,
                                     std::size_t maximumRetained)
    : width_(width), height_(height), format_(format), state_(std::make_shared<State>()) {
    state_->maximumRetained = maximumRetained;
}

CVPixelBufferPool::~CVPixelBufferPool() {
    std::vector<std::unique_ptr<CVPixelBuffer>> idle;
    {
        std::lock_guard lock(state_->mutex);
        state_->open = false;
        idle.swap(state_->idle);
    }
}

CVPixelBufferRef CVPixelBufferPool::createPixelBuffer() {
    std::unique_ptr<CVPixelBuffer> buffer;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->idle.empty()) {
            buffer = std::move(state_->idle.back());
            state_->idle.pop_back();
        } else {
            ++state_->allocations;
        }
    }
    if (!buffer) {
        buffer = CVPixelBuffer::allocate({}, width_, height_, format_);
    }
    return CVPixelBufferRef(buffer.release(), Recycler{state_});
}

std::size_t CVPixelBufferPool::allocationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->allocations;
}

std::size_t CVPixelBufferPool::idleCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->idle.size();
}
