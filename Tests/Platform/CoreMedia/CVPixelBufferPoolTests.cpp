/*
 * Checks how CVPixelBufferPool recycles buffers. A buffer whose last reference goes returns to the
 * pool and is handed out again at the same address, while one still referenced elsewhere is never
 * reused. Idle buffers are capped, buffers stay usable after the pool is gone, and buffers
 * released on another thread still come back. allocationCount counts only fresh allocations, so
 * reuse shows as 1.
 */
#include <CoreMedia/CVPixelBufferPool.hpp>
#include <gtest/gtest.h>

#include <thread>

TEST(CVPixelBufferPool, ReleasedBufferIsHandedOutAgain) {
    auto pool = CVPixelBufferPool::make(64, 48);
    auto first = pool->createPixelBuffer();
    const CVPixelBuffer* firstAddress = first.get();

    first.reset();
    auto second = pool->createPixelBuffer();

    EXPECT_EQ(second.get(), firstAddress);
    EXPECT_EQ(pool->allocationCount(), 1u);
    EXPECT_EQ(second->width(), 64u);
    EXPECT_EQ(second->pixelFormat(), kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
}

TEST(CVPixelBufferPool, BufferStillHeldIsNeverHandedOutAgain) {
    auto pool = CVPixelBufferPool::make(8, 8, kCVPixelFormatType_32BGRA);
    auto held = pool->createPixelBuffer();
    // The copy keeps the buffer alive, so resetting held does not return it and the pool must
    // allocate a second one.
    auto copy = held;

    held.reset();
    auto other = pool->createPixelBuffer();

    EXPECT_NE(other.get(), copy.get());
    EXPECT_EQ(pool->allocationCount(), 2u);
}

TEST(CVPixelBufferPool, KeepsAtMostTheGivenNumberOfIdleBuffers) {
    // The last argument caps the idle list at 2, so only 2 of the 5 released buffers stay idle.
    auto pool = CVPixelBufferPool::make(8, 8, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 2);
    std::vector<CVPixelBufferRef> buffers;
    for (int i = 0; i < 5; ++i) {
        buffers.push_back(pool->createPixelBuffer());
    }

    buffers.clear();

    EXPECT_EQ(pool->idleCount(), 2u);
}

TEST(CVPixelBufferPool, BuffersOutliveTheirPool) {
    auto pool = CVPixelBufferPool::make(8, 8);
    auto buffer = pool->createPixelBuffer();

    pool.reset();
    buffer->baseAddress()[0] = 7;

    EXPECT_EQ(buffer->baseAddress()[0], 7);
    buffer.reset(); // freed, not returned to a pool that is gone
}

TEST(CVPixelBufferPool, BuffersReleasedOnAnotherThreadComeBackSafely) {
    auto pool = CVPixelBufferPool::make(32, 32);
    for (int round = 0; round < 50; ++round) {
        auto buffer = pool->createPixelBuffer();
        buffer->baseAddress()[0] = std::uint8_t(round);
        // Moving the buffer in makes the thread drop its last reference; one allocation over 50
        // rounds shows that each buffer came back and was reused.
        std::thread reader([buffer = std::move(buffer)]() mutable {
            volatile int value = buffer->baseAddress()[0];
            (void)value;
            buffer.reset();
        });
        reader.join();
    }

    EXPECT_EQ(pool->allocationCount(), 1u);
}
