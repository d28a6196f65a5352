/*
 * Checks FaceDetectionManager against a scripted face detector that records each request's options
 * and orientation and answers from a queue. The tests cover the table that maps device orientation
 * and camera position to an image orientation, the options sent with each frame, and how detector
 * answers become a has-face flag and a frame. They also check that answers arrive later on the
 * main thread and are dropped once the manager is gone.
 */
#include "Orvalen/Helpers/FaceDetectionManager.hpp"
#include "Support/TestClock.hpp"

#include <Dispatch/RunLoop.hpp>
#include <FaceDetection/Testing/FaceDetectorRegistryTestApi.hpp>
#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>
#include <UIKit/UIDevice.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
using Position = AVCaptureDevicePosition;
using Device = UIDeviceOrientation;
using Image = UIImageOrientation;

// What one callback saw, including whether it ran on the main thread.
struct Answer {
    bool hasFace;
    CGRect frame;
    bool onMainThread;
};

class FaceDetectionManagerTest : public testing::Test {
protected:
    // Device orientation is process-wide, so it is reset to unknown before and after each test.
    void SetUp() override { UIDevice::currentDevice().setOrientation(Device::unknown); }
    void TearDown() override { UIDevice::currentDevice().setOrientation(Device::unknown); }

    static CMSampleBufferRef frame() { return CMSampleBuffer::make(CVPixelBuffer::make(8, 8)); }

    // Each request sends a new 8 by 8 frame; the callback only records, so tests inspect answers
    // after pumping the main loop.
    void request(Position position = Position::front) {
        manager->setupFaceDetector(frame(), position, [this](bool hasFace, CGRect faceFrame) {
            answers.push_back({hasFace, faceFrame, RunLoop::isMainThread()});
        });
    }

    // Members are initialised in declaration order, so the scripted detector is installed before
    // the manager is made.
    std::shared_ptr<ScriptedFaceDetector> script = ScriptedFaceDetector::install();
    std::shared_ptr<FaceDetectionManager> manager = FaceDetectionManager::make();
    std::vector<Answer> answers;
};

// device is a raw orientation value, cast so out-of-range values can be tried; front is expected
// for the front camera, other for each other position.
struct OrientationCase {
    int device;
    Image front;
    Image other;
};

// Values past the named orientations, negative ones included, give right for every camera;
// position 7 is checked alongside back and unspecified.
TEST_F(FaceDetectionManagerTest, ImageOrientationFollowsTheTableForEveryDeviceOrientationAndCamera) {
    const std::vector<OrientationCase> table = {
        {0, Image::up, Image::up},
        {1, Image::leftMirrored, Image::right},
        {2, Image::rightMirrored, Image::left},
        {3, Image::downMirrored, Image::up},
        {4, Image::upMirrored, Image::down},
        {5, Image::up, Image::up},
        {6, Image::up, Image::up},
        {-1, Image::right, Image::right},
        {7, Image::right, Image::right},
        {99, Image::right, Image::right},
    };

    for (const auto& row : table) {
        const auto device = Device(row.device);

        EXPECT_EQ(manager->imageOrientation(device, Position::front), row.front) << "device " << row.device;
        for (auto other : {Position::back, Position::unspecified, Position(7)}) {
            EXPECT_EQ(manager->imageOrientation(device, other), row.other)
                << "device " << row.device << ", position " << int(other);
        }
    }
}

TEST_F(FaceDetectionManagerTest, EveryRequestSetsAccurateAllClassificationsAndReusesOneDetector) {
    UIDevice::currentDevice().setOrientation(Device::portrait);
    request(Position::front);
    // Changed between the requests, so the second request's orientation shows the device is read
    // per call.
    UIDevice::currentDevice().setOrientation(Device::faceUp);

    request(Position::back);

    auto requests = script->requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.options.performanceMode(), FaceDetectorPerformanceMode::accurate);
        EXPECT_EQ(r.options.classificationMode(), FaceDetectorClassificationMode::all);
    }
    // The device orientation is read afresh for every frame.
    EXPECT_EQ(requests[0].orientation, Image::leftMirrored);
    EXPECT_EQ(requests[1].orientation, Image::up);
    // One detector serves both requests even though the registry is consulted each time.
    EXPECT_EQ(script->detectorsBuilt(), 1u);
    EXPECT_EQ(FaceDetectorRegistryTestApi::lookups(), 2u); // obtained anew for every frame
}

// Answers are queued in table order and used one per request. An error wins over any faces it
// carries, several faces report the first one's frame, and an empty or absent list means no face
// with CGRectZero.
TEST_F(FaceDetectionManagerTest, AnswersArriveLaterOnTheMainThreadAndMapToFaceOrNoFace) {
    const CGRect first{10, 20, 30, 40};
    struct Case {
        const char* name;
        ScriptedFaceDetector::Answer answer;
        bool hasFace;
        CGRect frame;
    };
    auto errorWithFaces = ScriptedFaceDetector::Answer::found({first});
    errorWithFaces.error = FaceDetectionError{"boom"};
    const std::vector<Case> table = {
        {"error, whatever else it holds", errorWithFaces, false, CGRectZero},
        {"three faces", ScriptedFaceDetector::Answer::found({first, {1, 1, 5, 5}, {50, 50, 80, 80}}), true,
         first},
        {"empty list", ScriptedFaceDetector::Answer::none(), false, CGRectZero},
        {"absent list", ScriptedFaceDetector::Answer::absent(), false, CGRectZero},
    };
    for (const auto& row : table) {
        script->queueAnswer(row.answer);
    }

    for (std::size_t i = 0; i < table.size(); ++i) {
        request();
    }
    // Nothing arrives during the calls themselves; delivery waits for the main loop.
    const auto answeredInsideTheCalls = answers.size();
    pumpMainLoop();

    EXPECT_EQ(answeredInsideTheCalls, 0u);
    ASSERT_EQ(answers.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(answers[i].hasFace, table[i].hasFace) << table[i].name;
        EXPECT_EQ(answers[i].frame, table[i].frame) << table[i].name;
        EXPECT_TRUE(answers[i].onMainThread) << table[i].name;
    }
}

// The detector holds both answers until the manager is destroyed; releasing them then produces no
// callback and leaves no request outstanding.
TEST_F(FaceDetectionManagerTest, AnswersForADestroyedManagerAreDropped) {
    script->setHoldsAnswers(true);
    script->setAnswer(ScriptedFaceDetector::Answer::found({{1, 2, 3, 4}}));
    request();
    request();

    manager.reset();
    script->releaseAll();
    pumpMainLoop();

    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(script->outstandingRequests(), 0u);
}
} // namespace
