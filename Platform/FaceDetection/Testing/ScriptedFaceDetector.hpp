#pragma once

#include <FaceDetection/FaceDetector.hpp>

#include <CoreGraphics/CGGeometry.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A face detector whose answers a test writes, for testing code that uses the detector
// without running a network.
//
//     auto script = ScriptedFaceDetector::install();
//     script->setAnswer(ScriptedFaceDetector::Answer::found({CGRect(10, 20, 100, 120)}));
//     ... code under test calls FaceDetector::faceDetector(options)->process(image, done) ...
//     videoQueue->waitUntilIdle();         // when the requests come from another queue
//     pumpMainLoop();                      // the answers run now, on the main thread
//     EXPECT_EQ(script->requests().at(0).orientation, UIImageOrientation::leftMirrored);
//
// While installed, FaceDetectorRegistry makes scripted detectors (still one per distinct
// option set). Each request is answered with the next queued answer, or else the
// standing answer (an empty list unless set). The answer is posted to the main queue at
// once and so runs on a later turn of the main loop, never inside `process`; with
// `setHoldsAnswers(true)` it waits until the test releases it, oldest first.
//
// Destroying the returned object uninstalls it: the registry forgets the scripted
// detectors and makes real ones again. Answers still held then are dropped unanswered.
// All members are thread-safe (requests usually come from a frame queue).
class ScriptedFaceDetector {
public:
    struct Answer {
        std::optional<std::vector<Face>> faces;
        std::optional<FaceDetectionError> error;

        static Answer failure(std::string message = "scripted detector error");
        // A list with one face per rectangle, in that order.
        static Answer found(const std::vector<CGRect>& frames);
        // An empty list.
        static Answer none();
        // Neither a list nor an error.
        static Answer absent();
    };

    // What one request carried. The image is held weakly: like a real detector, the
    // script keeps it (and so its sample and pixel buffer) only until its answer has run.
    struct Request {
        FaceDetectorOptions options;    // the option values of the detector asked
        UIImageOrientation orientation; // the image's orientation at the request
        std::weak_ptr<VisionImage> image;
        std::weak_ptr<CMSampleBuffer> sampleBuffer;
    };

    static std::shared_ptr<ScriptedFaceDetector> install();
    ~ScriptedFaceDetector();
    ScriptedFaceDetector(const ScriptedFaceDetector&) = delete;
    ScriptedFaceDetector& operator=(const ScriptedFaceDetector&) = delete;

    // The answer for requests that find no queued answer.
    void setAnswer(Answer answer);
    // Answers for the next requests, in order.
    void queueAnswer(Answer answer);

    // Held answers wait for `release`; switching holding off does not release them.
    void setHoldsAnswers(bool hold);
    // Posts up to `count` held answers (oldest first) to the main queue; returns how many.
    std::size_t release(std::size_t count = 1);
    std::size_t releaseAll();

    // Detectors made since installation, per option set or in all.
    std::size_t detectorsBuilt(const FaceDetectorOptions& options) const;
    std::size_t detectorsBuilt() const;
    // Every request since installation, in arrival order.
    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // Requests whose completion has not run yet (held, or posted and not yet run).
    std::size_t outstandingRequests() const;
    std::size_t heldRequests() const;

    struct State;

private:
    ScriptedFaceDetector();
    std::shared_ptr<State> state_;
};
