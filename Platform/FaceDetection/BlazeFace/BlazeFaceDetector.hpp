#pragma once

#include <FaceDetection/BlazeFace/BlazeFaceNetwork.hpp>
#include <FaceDetection/FaceDetector.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class FaceClassifier;

// The real face detector: BlazeFace networks run by OpenCV's dnn module on worker
// threads of its own, one network instance per worker.
//
// A request turns the frame's pixel buffer into RGB, turns and mirrors it upright by the
// image orientation, letterboxes it into the network's input square and maps the boxes
// back to the upright image's pixels (see Face). With classification mode `all` each face
// keeps a grey copy of its surroundings, and the eye and smile cascades run inside it
// when its estimates are first read.
//
// Requests wait in a bounded backlog. When a request arrives and the backlog is full,
// the oldest waiting request is answered with the error "detector overloaded" (as soon
// as the requests before it are), so memory never grows however fast frames come.
//
// Every request is answered exactly once, and in the order of the requests, as one
// serial queue would answer them, however many workers there are: an answer found early
// waits for those of the requests before it.
//
// Threads: the workers are the detector's parallelism; making the first detector
// switches OpenCV's own thread pool off for the process (cv::setNumThreads(0)), so that
// each network runs on its worker's thread alone.
//
// Files: the network for the performance mode and, for classification, the two
// cascades, from the resource directory (FaceDetectorResources). Each worker loads its
// own copies when it starts. A missing or unreadable network makes every answer an
// error naming it; a missing or unreadable cascade only leaves the faces without their
// estimates. Either is said once on stderr. Nothing throws.
class BlazeFaceDetector final : public FaceDetector {
public:
    struct Configuration {
        // Worker threads, each with its own network. 0 picks the default: two, or one on
        // a single-core machine.
        int workerCount = 0;
        // Requests that may wait for a worker.
        std::size_t backlogCapacity = 3;
        // Empty: FaceDetectorResources::directory() at construction.
        std::filesystem::path resourceDirectory;
        // Empty: defaultParameters(options.performanceMode()).
        std::optional<BlazeFaceNetwork::Parameters> parameters;
    };

    static std::shared_ptr<BlazeFaceDetector> make(const FaceDetectorOptions& options);
    static std::shared_ptr<BlazeFaceDetector> make(const FaceDetectorOptions& options,
                                                   Configuration configuration);
    // Answers the requests still waiting with an error, lets the workers finish the
    // ones they hold (those are answered as usual) and joins them.
    ~BlazeFaceDetector() override;

    void process(std::shared_ptr<VisionImage> image, FaceDetectionCallback completion) override;

    // While suspended, workers take no new request: requests wait (and overflow) in the
    // backlog. For hosts that pause analysis, and for tests that need a full backlog.
    void suspend();
    void resume();

    int workerCount() const { return int(workers_.size()); }
    const Configuration& configuration() const { return configuration_; }

    // Score thresholds chosen on the project's test photos; see docs/FaceDetection.md.
    static BlazeFaceNetwork::Parameters defaultParameters(FaceDetectorPerformanceMode mode);

    static constexpr const char* overloadedMessage = "detector overloaded";

private:
    friend class BlazeFaceDetectorTestApi;

    struct Request {
        std::uint64_t sequence; // order of arrival, from 0
        std::shared_ptr<VisionImage> image;
        UIImageOrientation orientation;
        FaceDetectionCallback completion;
    };

    BlazeFaceDetector(const FaceDetectorOptions& options, Configuration configuration);
    void work();
    void analyse(Request& request, BlazeFaceNetwork& network,
                 const std::shared_ptr<FaceClassifier>& classifier);
    // Answers `request`, on the main queue, right after the answers of every earlier
    // request. Any thread.
    void finish(Request& request, std::optional<std::vector<Face>> faces,
                std::optional<FaceDetectionError> error);
    void finishWithError(Request& request, std::string message);

    Configuration configuration_;
    BlazeFaceNetwork::Parameters parameters_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> backlog_;
    bool suspended_ = false;
    bool closing_ = false;
    std::uint64_t nextRequest_ = 0;
    std::vector<std::thread> workers_;

    std::mutex answersMutex_;
    std::uint64_t nextAnswer_ = 0;
    // Answers found before their turn, by request; empty for a request without completion.
    std::map<std::uint64_t, std::function<void()>> finished_;
};
