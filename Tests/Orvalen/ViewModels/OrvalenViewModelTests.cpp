/*
 * Checks the camera screen's view model against scripted face-detector answers and hand-made
 * frames, with a recording delegate standing in for the screen. The fixture installs the scripted
 * detector, makes the recorder, then makes the model with the recorder as its delegate. Each test
 * feeds frames through outputBufferImage and then pumps the main loop, because the photo hand-off
 * to the delegate waits for a main-loop turn. The tests pin down the face window (nineteen
 * entries, thirteen faces needed, silent until the sixteenth answer), the photo hand-off, buffer
 * lifetime, camera manager reuse, and the thread that runs the flip completion.
 */
#include "Orvalen/ViewModels/OrvalenViewModel.hpp"
#include "Support/TestClock.hpp"

#include <AVFoundation/AVCaptureDevice.hpp>
#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>
#include <Foundation/NSOperationQueue.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {
using Answer = ScriptedFaceDetector::Answer;

// One realTimeFaceDetection call, as the delegate received it.
struct Report {
    bool hasFace;
    CGRect faceFrame;
};

// Delegate that keeps every call in order, so a test can check after the main loop has run what it
// was told and when.
class RecordingScreen final : public OrvalenViewModelDelegate {
public:
    void realTimeFaceDetection(bool hasFace, CGRect faceFrame) override {
        reports.push_back({hasFace, faceFrame});
    }
    // Reads the model at the moment of the call, so takePictureSeen shows whether the request flag
    // was still set when the screen was told; an expired model gives a null image and false.
    void updateImageView() override {
        auto model = viewModel.lock();
        imagesSeen.push_back(model ? model->capturedImage() : nullptr);
        takePictureSeen.push_back(model && model->takePicture());
    }

    // Weak, so the recorder never keeps the model alive; the released-model test needs dropping
    // the fixture's pointer to end the model.
    std::weak_ptr<DefaultOrvalenViewModel> viewModel;
    std::vector<Report> reports;
    std::vector<std::shared_ptr<UIImage>> imagesSeen;
    std::vector<bool> takePictureSeen;
};

// Members are made in declaration order: the scripted detector is installed before the model
// exists, and the recorder is made before the model that takes it as delegate.
class OrvalenViewModelTest : public testing::Test {
protected:
    // Device settings are static, so they are reset at both ends of each test; the recorder's link
    // back to the model is set here because the model is made after it.
    void SetUp() override {
        AVCaptureDevice::resetToDefaults();
        screen->viewModel = viewModel;
    }
    void TearDown() override { AVCaptureDevice::resetToDefaults(); }

    // A 16 by 12 pixel buffer wrapped in a sample buffer, which the model can make an image from.
    static CMSampleBufferRef frameWithImage() { return CMSampleBuffer::make(CVPixelBuffer::make(16, 12)); }
    // A sample buffer with no image buffer, from which the model can make no picture.
    static CMSampleBufferRef frameWithoutImage() { return CMSampleBuffer::make(nullptr); }

    // Feeds one frame per answer (as "videoQueue" would) and runs the answers.
    void answer(const std::vector<bool>& found, CGRect frame = {5, 6, 7, 8}) {
        for (bool face : found) {
            script->queueAnswer(face ? Answer::found({frame}) : Answer::none());
            // Each frame fed takes the next queued answer, so entry i of `found` decides frame i.
            viewModel->outputBufferImage(frameWithImage());
        }
        // One pump runs every hand-off the frames above posted, so the test sees all their effects
        // at once.
        pumpMainLoop();
    }

    std::shared_ptr<ScriptedFaceDetector> script = ScriptedFaceDetector::install();
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
    std::shared_ptr<DefaultOrvalenViewModel> viewModel = DefaultOrvalenViewModel::make(screen);
};

// 15 + 1 + 3 = 19 answers give 4 reports: the first fifteen are silent, and the sixteenth carries
// its own rect, {1, 2, 3, 4}.
TEST_F(OrvalenViewModelTest, FifteenAnswersAreSilentAndEveryAnswerFromTheSixteenthIsReported) {
    answer(std::vector<bool>(15, true));
    const auto reportsAfterFifteen = screen->reports.size();

    answer({true}, {1, 2, 3, 4});
    answer({true, true, true});

    EXPECT_EQ(reportsAfterFifteen, 0u);
    ASSERT_EQ(screen->reports.size(), 4u);
    EXPECT_TRUE(screen->reports[0].hasFace);
    EXPECT_EQ(screen->reports[0].faceFrame, CGRect(1, 2, 3, 4));
    EXPECT_TRUE(viewModel->faceDetected());
}

TEST_F(OrvalenViewModelTest, DecisionNeedsThirteenFacesAmongTheRecentAnswers) {
    struct Case {
        const char* name;
        std::vector<bool> answers; // the last one is the current answer
        bool hasFace;
        bool reportsCurrentFrame;
    };
    // Builds `faces` trues, then `misses` falses, then the current answer; with(12, 6, true) is 19
    // entries, 13 of them true.
    auto with = [](int faces, int misses, bool last) {
        std::vector<bool> list(std::size_t(faces), true);
        list.insert(list.end(), std::size_t(misses), false);
        list.push_back(last);
        return list;
    };
    // Rule traced: 13 trues among up to 19 entries gives hasFace. The current rect is reported
    // only when the decision is a face and the current answer found one; otherwise CGRectZero, as
    // in the second row, whose 13 trues are all earlier answers.
    const std::vector<Case> table = {
        {"19 entries, 13 true, current finds a face", with(12, 6, true), true, true},
        {"19 entries, 13 true, current finds none", with(13, 5, false), true, false},
        {"19 entries, 12 true, current finds a face", with(11, 7, true), false, false},
        {"16 entries, 13 true", with(12, 3, true), true, true},
        {"16 entries, 12 true", with(12, 3, false), false, false},
    };

    for (const auto& row : table) {
        auto screen = std::make_shared<RecordingScreen>();
        // Each row gets a new recorder and model, so earlier rows leave nothing in the window;
        // every row has at least 16 answers, so a report exists.
        viewModel = DefaultOrvalenViewModel::make(screen);

        answer(row.answers, {9, 9, 20, 20});

        ASSERT_FALSE(screen->reports.empty()) << row.name;
        const auto& last = screen->reports.back();
        EXPECT_EQ(last.hasFace, row.hasFace) << row.name;
        EXPECT_EQ(last.faceFrame, row.reportsCurrentFrame ? CGRect(9, 9, 20, 20) : CGRectZero) << row.name;
    }
}

TEST_F(OrvalenViewModelTest, WindowKeepsTheNineteenMostRecentAnswers) {
    std::vector<bool> answers(21, false);
    answers[0] = true; // pushed out by the 20th answer
    answers[1] = true; // pushed out by the 21st

    // Only the first 20 of the 21 answers go in here; the last one goes in alone after the window
    // is copied.
    answer(std::vector<bool>(answers.begin(), answers.begin() + 20));
    const auto afterTwenty = viewModel->hasFaceValues();
    answer({false});

    EXPECT_EQ(afterTwenty.size(), 19u);
    EXPECT_EQ(afterTwenty.front(), true); // entries 2 to 20
    EXPECT_EQ(viewModel->hasFaceValues().size(), 19u);
    EXPECT_EQ(std::count(viewModel->hasFaceValues().begin(), viewModel->hasFaceValues().end(), true), 0);
}

TEST_F(OrvalenViewModelTest, RequestedPictureWrapsTheNextFrameWithAnImageWithoutCopying) {
    viewModel->setTakePicture(true);
    auto frame = frameWithImage();
    auto buffer = CMSampleBufferGetImageBuffer(frame);

    // A frame without an image buffer gives no picture and leaves the request set, so the next
    // frame that has one is taken instead.
    viewModel->outputBufferImage(frameWithoutImage());
    pumpMainLoop();
    const auto imagesAfterEmptyFrame = screen->imagesSeen.size();
    const bool stillRequested = viewModel->takePicture();
    // The image is made as the frame arrives, but the delegate gets it only when the main loop
    // runs, so none is seen before the pump.
    viewModel->outputBufferImage(frame);
    const auto imagesBeforeHandOff = screen->imagesSeen.size();
    pumpMainLoop();

    EXPECT_EQ(imagesAfterEmptyFrame, 0u);
    EXPECT_TRUE(stillRequested);
    EXPECT_EQ(imagesBeforeHandOff, 0u);
    ASSERT_EQ(screen->imagesSeen.size(), 1u);
    auto image = viewModel->capturedImage();
    ASSERT_TRUE(image && image->ciImage());
    EXPECT_EQ(image->ciImage()->pixelBuffer(), buffer); // the very buffer of the frame
    EXPECT_EQ(image->cgImage(), nullptr);
    EXPECT_EQ(image->scale(), 1.0);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientation::up);
    EXPECT_EQ(screen->imagesSeen[0], image);
    EXPECT_EQ(screen->takePictureSeen, std::vector<bool>{true}); // told before the flag is cleared
    EXPECT_FALSE(viewModel->takePicture());
}

// The request is cleared only in the main-thread hand-off, so both frames still find it set. Each
// gives an image, and the second hand-off runs last, so its image stays as capturedImage.
TEST_F(OrvalenViewModelTest, TwoFramesBeforeTheHandOffGiveTwoImagesAndTheLaterOneStays) {
    viewModel->setTakePicture(true);
    auto first = frameWithImage();
    auto second = frameWithImage();

    viewModel->outputBufferImage(first);
    viewModel->outputBufferImage(second);
    pumpMainLoop();

    ASSERT_EQ(screen->imagesSeen.size(), 2u);
    EXPECT_EQ(screen->imagesSeen[0]->ciImage()->pixelBuffer(), CMSampleBufferGetImageBuffer(first));
    EXPECT_EQ(screen->imagesSeen[1]->ciImage()->pixelBuffer(), CMSampleBufferGetImageBuffer(second));
    EXPECT_EQ(viewModel->capturedImage(), screen->imagesSeen[1]);
    EXPECT_FALSE(viewModel->takePicture());
}

TEST_F(OrvalenViewModelTest, StillImageKeepsTheFrameBufferAliveAfterTheFrameIsGone) {
    viewModel->setTakePicture(true);
    auto frame = frameWithImage();
    std::weak_ptr<CVPixelBuffer> buffer = CMSampleBufferGetImageBuffer(frame);

    viewModel->outputBufferImage(frame);
    // Dropping the frame leaves the pending hand-off's image as the holder of its pixel buffer.
    frame.reset();
    pumpMainLoop();

    EXPECT_FALSE(buffer.expired());
    auto image = viewModel->capturedImage();
    // Once the model and the recorder's copies are gone, the image is the buffer's last owner.
    viewModel.reset();
    screen->imagesSeen.clear();
    EXPECT_FALSE(buffer.expired()); // the host may keep the image longer than the screen
    image.reset();
    EXPECT_TRUE(buffer.expired());
}

// Sixteen answers give one report. Stop, start and flip leave those entries in place, so the
// seventeenth entry is already past the silent fifteen.
TEST_F(OrvalenViewModelTest, StoppingStartingAndFlippingTheCameraKeepTheRecentAnswers) {
    answer(std::vector<bool>(16, true));
    const auto reportsBefore = screen->reports.size();

    viewModel->stopCameraFeed();
    viewModel->startCameraFeed();
    viewModel->flipCamera({});
    // The flip runs on the session queue; draining it and pumping lets the flip and its completion
    // finish before the next answer.
    viewModel->cameraManager()->sessionQueue()->waitUntilIdle();
    pumpMainLoop();
    answer({true});

    EXPECT_EQ(reportsBefore, 1u);
    EXPECT_EQ(viewModel->hasFaceValues().size(), 17u);
    EXPECT_EQ(screen->reports.size(), 2u); // the first answer after the restart is reported at once
}

TEST_F(OrvalenViewModelTest, WithoutADelegateAnswersAreStillEnteredButNotReported) {
    answer(std::vector<bool>(15, true));

    // Answers 16 and 17 would be reported to a delegate; here they still enter the window, taking
    // it to 17 entries, and the decision is still a face.
    screen.reset();
    answer({true, true});

    EXPECT_EQ(viewModel->hasFaceValues().size(), 17u);
    EXPECT_TRUE(viewModel->faceDetected());
}

TEST_F(OrvalenViewModelTest, AnswersAndHandOffsForAReleasedViewModelChangeNothing) {
    // The detector holds its answers, so twenty frames and a requested photo are all in flight
    // when the model is released; letting them go afterwards must reach no delegate and make no
    // image.
    script->setHoldsAnswers(true);
    viewModel->setTakePicture(true);
    for (int i = 0; i < 20; ++i) {
        viewModel->outputBufferImage(frameWithImage());
    }

    viewModel.reset();
    script->releaseAll();
    pumpMainLoop();

    EXPECT_TRUE(screen->reports.empty());
    EXPECT_TRUE(screen->imagesSeen.empty());
}

// The manager is made once and then kept. The model is its delegate, and stopping the feed stops
// the session.
TEST_F(OrvalenViewModelTest, CameraManagerIsMadeOnFirstUseAndKept) {
    viewModel->startCameraFeed();
    auto first = viewModel->cameraManager();

    auto second = viewModel->cameraManager();
    viewModel->stopCameraFeed();

    EXPECT_EQ(first, second);
    EXPECT_EQ(first->delegate(), std::static_pointer_cast<CameraManagerDelegate>(viewModel));
    EXPECT_FALSE(first->isRunning());
}

// Starting before any camera setup runs the session with no camera, so its position is
// unspecified.
TEST_F(OrvalenViewModelTest, FeedStartsAnEmptySessionBeforeSetUp) {
    viewModel->startCameraFeed();

    EXPECT_TRUE(viewModel->cameraManager()->isRunning());
    EXPECT_EQ(viewModel->cameraManager()->cameraPosition(), AVCaptureDevicePosition::unspecified);
}

TEST_F(OrvalenViewModelTest, FlipCompletionRunsThroughTheMainOperationQueue) {
    bool called = false;
    bool onMain = false;

    viewModel->flipCamera([&] {
        called = true;
        onMain = RunLoop::isMainThread();
    });
    // Draining the session queue runs the flip but not its completion, which waits for the main
    // operation queue.
    viewModel->cameraManager()->sessionQueue()->waitUntilIdle();
    const bool calledBeforePump = called;
    pumpMainLoop();

    EXPECT_FALSE(calledBeforePump);
    EXPECT_TRUE(called);
    EXPECT_TRUE(onMain);
}

// The status is read at every call, not kept from an earlier read.
TEST_F(OrvalenViewModelTest, HaveCameraAccessIsAskedAfreshAtEveryRead) {
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::notDetermined);
    const bool before = viewModel->haveCameraAccess();

    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::authorized);

    EXPECT_FALSE(before);
    EXPECT_TRUE(viewModel->haveCameraAccess());
}
} // namespace
