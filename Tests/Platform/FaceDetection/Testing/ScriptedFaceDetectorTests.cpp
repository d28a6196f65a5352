/*
 * Tests the scripted detector that install puts into the registry. Answers come from a queue, or
 * from a standing answer when the queue is empty. They are delivered on a later turn of the main
 * loop, or held until released. The script also records each request's options, orientation and
 * weak references to its image, and counts detectors built per options. The real detector returns
 * once the installed script goes out of scope. AnswerLog gives each request a slot that its
 * completion fills.
 */
#include "Platform/FaceDetection/Support/AnswerLog.hpp"
#include "Support/TestClock.hpp"

#include <Dispatch/DispatchQueue.hpp>
#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <FaceDetection/Registry/FaceDetectorRegistry.hpp>
#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>
#include <gtest/gtest.h>

namespace {

using Answer = ScriptedFaceDetector::Answer;

// A 4 × 4 sample buffer wrapped as an image with the given orientation, enough to make a request.
std::shared_ptr<VisionImage> anImage(UIImageOrientation orientation = UIImageOrientation::up) {
    auto image = VisionImage::make(CMSampleBuffer::make(CVPixelBuffer::make(4, 4)));
    image->setOrientation(orientation);
    return image;
}

FaceDetectorOptions accurateWithClassification() {
    FaceDetectorOptions options;
    options.setPerformanceMode(FaceDetectorPerformanceMode::accurate);
    options.setClassificationMode(FaceDetectorClassificationMode::all);
    return options;
}

} // namespace

TEST(ScriptedFaceDetector, AnswersWithAnErrorFacesAnEmptyOrAnAbsentList) {
    auto script = ScriptedFaceDetector::install();
    const std::vector<CGRect> three{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // The four requests below use these queued answers in order: an error, three faces, an empty
    // list, and neither faces nor error.
    script->queueAnswer(Answer::failure("no luck"));
    script->queueAnswer(Answer::found(three));
    script->queueAnswer(Answer::none());
    script->queueAnswer(Answer::absent());
    AnswerLog log;

    for (int i = 0; i < 4; ++i) {
        FaceDetector::faceDetector(FaceDetectorOptions())->process(anImage(), log.record());
    }
    pumpMainLoop();

    ASSERT_EQ(log.answered(), 4u);
    ASSERT_TRUE(log[0].error);
    EXPECT_EQ(log[0].error->message, "no luck");
    EXPECT_FALSE(log[0].faces);
    ASSERT_TRUE(log[1].faces);
    ASSERT_EQ(log[1].faces->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Each face's frame is the rectangle that was queued, in the same order.
        EXPECT_EQ((*log[1].faces)[i].frame, three[i]);
    }
    EXPECT_FALSE(log[1].error);
    EXPECT_TRUE(log[2].faces && log[2].faces->empty());
    EXPECT_FALSE(log[2].error);
    // absent gives a completion with both faces and error empty.
    EXPECT_FALSE(log[3].faces);
    EXPECT_FALSE(log[3].error);
}

TEST(ScriptedFaceDetector, StandingAnswerServesWhenNoneIsQueuedAndDefaultsToAnEmptyList) {
    auto script = ScriptedFaceDetector::install();
    auto detector = FaceDetector::faceDetector(FaceDetectorOptions());
    AnswerLog log;

    // Nothing is queued and no standing answer is set yet, so this request gets an empty list.
    detector->process(anImage(), log.record());
    // The standing answer is not used up: both later requests get the one face.
    script->setAnswer(Answer::found({{0, 0, 10, 10}}));
    detector->process(anImage(), log.record());
    detector->process(anImage(), log.record());
    pumpMainLoop();

    EXPECT_TRUE(log[0].faces && log[0].faces->empty());
    EXPECT_TRUE(log[1].faces && log[1].faces->size() == 1);
    EXPECT_TRUE(log[2].faces && log[2].faces->size() == 1);
}

TEST(ScriptedFaceDetector, AnswersOnALaterMainLoopTurnNeverInsideTheRequest) {
    auto script = ScriptedFaceDetector::install();
    AnswerLog log;

    FaceDetector::faceDetector(FaceDetectorOptions())->process(anImage(), log.record());
    // Read right after process returns: the completion has not run and the request still counts as
    // outstanding.
    std::size_t answeredInsideTheCall = log.answered();
    std::size_t outstandingBeforeThePump = script->outstandingRequests();
    // A single turn of the main loop is enough to deliver the answer, on the main thread.
    RunLoop::main().runOnce();

    EXPECT_EQ(answeredInsideTheCall, 0u);
    EXPECT_EQ(outstandingBeforeThePump, 1u);
    EXPECT_EQ(log.answered(), 1u);
    EXPECT_TRUE(log[0].onMainThread);
    EXPECT_EQ(script->outstandingRequests(), 0u);
}

TEST(ScriptedFaceDetector, HeldAnswersWaitUntilReleasedOldestFirst) {
    auto script = ScriptedFaceDetector::install();
    // With holding on, answers wait for release or releaseAll however often the main loop is
    // pumped.
    script->setHoldsAnswers(true);
    script->queueAnswer(Answer::found({{1, 1, 1, 1}}));
    script->queueAnswer(Answer::failure());
    auto detector = FaceDetector::faceDetector(FaceDetectorOptions());
    AnswerLog log;
    detector->process(anImage(), log.record());
    detector->process(anImage(), log.record());

    pumpMainLoop();
    std::size_t answeredWhileHeld = log.answered();
    std::size_t outstandingWhileHeld = script->outstandingRequests();
    // release delivers only the oldest held request and returns 1; releaseAll then delivers the
    // failure to the second.
    std::size_t released = script->release();
    pumpMainLoop();
    std::size_t answeredAfterOne = log.answered();
    script->releaseAll();
    pumpMainLoop();

    EXPECT_EQ(answeredWhileHeld, 0u);
    EXPECT_EQ(outstandingWhileHeld, 2u);
    EXPECT_EQ(released, 1u);
    EXPECT_EQ(answeredAfterOne, 1u);
    EXPECT_TRUE(log[0].faces && log[0].faces->size() == 1);
    EXPECT_TRUE(log[1].error);
    EXPECT_EQ(script->outstandingRequests(), 0u);
    EXPECT_EQ(script->heldRequests(), 0u);
}

TEST(ScriptedFaceDetector, CountsDetectorsAndRecordsOptionsAndOrientationOfEachRequest) {
    auto script = ScriptedFaceDetector::install();
    // The same object is set to the same values before each request, so both lookups find one
    // detector.
    FaceDetectorOptions options; // defaults, then changed as a caller would before each request

    for (auto orientation : {UIImageOrientation::leftMirrored, UIImageOrientation::right}) {
        options.setPerformanceMode(FaceDetectorPerformanceMode::accurate);
        options.setClassificationMode(FaceDetectorClassificationMode::all);
        // A null completion is accepted, and the request is still recorded.
        FaceDetector::faceDetector(options)->process(anImage(orientation), nullptr);
    }
    // A raw value of 9 cast into the orientation is recorded unchanged.
    FaceDetector::faceDetector(FaceDetectorOptions())->process(anImage(UIImageOrientation(9)), nullptr);
    pumpMainLoop();

    EXPECT_EQ(script->detectorsBuilt(accurateWithClassification()), 1u);
    EXPECT_EQ(script->detectorsBuilt(FaceDetectorOptions()), 1u);
    EXPECT_EQ(script->detectorsBuilt(), 2u);
    auto requests = script->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].options, accurateWithClassification());
    EXPECT_EQ(requests[0].orientation, UIImageOrientation::leftMirrored);
    EXPECT_EQ(requests[1].orientation, UIImageOrientation::right);
    EXPECT_EQ(requests[2].options, FaceDetectorOptions());
    EXPECT_EQ(int(requests[2].orientation), 9);
    EXPECT_EQ(script->outstandingRequests(), 0u);
}

TEST(ScriptedFaceDetector, KeepsTheImageOnlyUntilItsAnswerHasRun) {
    auto script = ScriptedFaceDetector::install();
    script->setHoldsAnswers(true);
    // The test's own handles to the image and its sample buffer are dropped right after the
    // request, so only the script can keep them alive.
    auto image = anImage();
    auto sample = image->sampleBuffer();
    FaceDetector::faceDetector(FaceDetectorOptions())->process(image, nullptr);
    image.reset();
    sample.reset();

    // While the answer is held, the recorded sample buffer is still alive; once the answer has
    // run, both weak references expire.
    bool aliveWhileHeld = !script->requests().at(0).sampleBuffer.expired();
    script->releaseAll();
    pumpMainLoop();

    EXPECT_TRUE(aliveWhileHeld);
    EXPECT_TRUE(script->requests().at(0).image.expired());
    EXPECT_TRUE(script->requests().at(0).sampleBuffer.expired());
}

TEST(ScriptedFaceDetector, RequestsFromAnotherQueueAreAnsweredOnTheMainThread) {
    auto script = ScriptedFaceDetector::install();
    script->setAnswer(Answer::found({{0, 0, 5, 5}}));
    auto videoQueue = DispatchQueue::make("videoQueue");
    AnswerLog log;
    std::vector<FaceDetectionCallback> completions;
    // Slots are made here on the main thread, because record() pushes into a vector with no lock
    // and calling it on the video queue could race.
    for (int i = 0; i < 20; ++i) {
        completions.push_back(log.record());
    }

    for (auto& completion : completions) {
        // Every request comes from the video queue; waitUntilIdle makes sure all 20 were made
        // before the main loop is pumped.
        videoQueue->async([completion] {
            FaceDetector::faceDetector(accurateWithClassification())->process(anImage(), completion);
        });
    }
    videoQueue->waitUntilIdle();
    pumpMainLoop();

    EXPECT_EQ(log.answered(), 20u);
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_TRUE(log[i].onMainThread);
        EXPECT_EQ(log[i].calls, 1);
    }
    // Twenty lookups with equal options from the queue build a single detector.
    EXPECT_EQ(script->detectorsBuilt(), 1u);
}

TEST(ScriptedFaceDetector, UninstallingBringsBackTheRealDetectorAndDropsHeldAnswers) {
    AnswerLog log;
    {
        // The script lives only in this block; leaving it uninstalls the script and drops the held
        // request, whose completion never runs.
        auto script = ScriptedFaceDetector::install();
        script->setHoldsAnswers(true);
        FaceDetector::faceDetector(FaceDetectorOptions())->process(anImage(), log.record());
    }

    // Once the script is uninstalled, the registry builds a BlazeFaceDetector again.
    auto detector = FaceDetector::faceDetector(FaceDetectorOptions());
    pumpMainLoop();

    EXPECT_NE(std::dynamic_pointer_cast<BlazeFaceDetector>(detector), nullptr);
    EXPECT_EQ(log.answered(), 0u);
    // Resets the registry so the real detector built here is not handed to later tests.
    FaceDetectorRegistry::shared().reset();
}
