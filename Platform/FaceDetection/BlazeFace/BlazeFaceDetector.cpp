/*
 * Runs face detection on worker threads behind a bounded backlog. `process` numbers each request
 * and queues it, evicting the oldest waiting one when the backlog is full. Each worker loads its
 * own network and optional classifier, takes requests under `mutex_` and analyses them. `finish`
 * holds answers in sequence order and posts them to the main queue, so completions arrive in the
 * order of submission whatever thread finishes first. `suspend` stops workers from taking requests
 * without dropping any, and the destructor answers the waiting requests with an error and joins
 * the workers.
 */
#include <FaceDetection/BlazeFace/BlazeFaceDetector.hpp>
#include <FaceDetection/BlazeFace/FaceClassifier.hpp>
#include <FaceDetection/BlazeFace/FaceDetectorResources.hpp>
#include <FaceDetection/BlazeFace/UprightImage.hpp>

#include <Dispatch/DispatchQueue.hpp>

#include <algorithm>
#include <exception>
#include <iostream>
#include <mutex>
#include <set>

namespace {

// A broken installation would otherwise print the same line for every frame.
void logOnce(const std::string& message) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    std::lock_guard lock(mutex);
    // Only the first insertion of a given message prints; repeats find it already in the set.
    if (logged.insert(message).second) {
        std::cerr << "FaceDetection: " << message << std::endl;
    }
}

// OpenCV's own thread pool would compete with the workers for the same cores (the
// networks are small: splitting one across threads gained little in our measurements),
// and its threads escape the thread sanitizer's view. So OpenCV runs sequentially, in
// each worker, for the whole process.
void useOpenCVSequentially() {
    static std::once_flag once;
    // `call_once` makes this happen a single time, however many detectors are created.
    std::call_once(once, [] { cv::setNumThreads(0); });
}

int defaultWorkerCount() {
    unsigned cores = std::thread::hardware_concurrency();
    // One worker on a single-core machine and two otherwise, including when the core count is
    // reported as 0.
    return cores == 1 ? 1 : 2;
}

} // namespace

BlazeFaceNetwork::Parameters BlazeFaceDetector::defaultParameters(FaceDetectorPerformanceMode mode) {
    BlazeFaceNetwork::Parameters parameters;
    // The fast mode accepts detections scoring at least 0.7, any other mode at least 0.75.
    parameters.scoreThreshold = mode == FaceDetectorPerformanceMode::fast ? 0.7f : 0.75f;
    parameters.overlapThreshold = 0.3f;
    parameters.weightedSuppression = true;
    return parameters;
}

std::shared_ptr<BlazeFaceDetector> BlazeFaceDetector::make(const FaceDetectorOptions& options) {
    return make(options, Configuration{});
}

std::shared_ptr<BlazeFaceDetector> BlazeFaceDetector::make(const FaceDetectorOptions& options,
                                                           Configuration configuration) {
    return std::shared_ptr<BlazeFaceDetector>(new BlazeFaceDetector(options, std::move(configuration)));
}

BlazeFaceDetector::BlazeFaceDetector(const FaceDetectorOptions& options, Configuration configuration)
    : FaceDetector(options), configuration_(std::move(configuration)) {
    useOpenCVSequentially();
    if (configuration_.workerCount <= 0) {
        configuration_.workerCount = defaultWorkerCount();
    }
    // A capacity of 0 is raised to 1, so a new request is never evicted on arrival.
    configuration_.backlogCapacity = std::max<std::size_t>(configuration_.backlogCapacity, 1);
    if (configuration_.resourceDirectory.empty()) {
        configuration_.resourceDirectory = FaceDetectorResources::directory();
    }
    parameters_ = configuration_.parameters.value_or(defaultParameters(options.performanceMode()));
    for (int i = 0; i < configuration_.workerCount; ++i) {
        // The workers start reading `configuration_` and `parameters_` at once, so both must be
        // final before this loop.
        workers_.emplace_back([this] { work(); });
    }
}

BlazeFaceDetector::~BlazeFaceDetector() {
    // The backlog is swapped out under the lock, so no worker can take these requests after
    // `closing_` is set.
    std::deque<Request> waiting;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        waiting.swap(backlog_);
    }
    wake_.notify_all();
    // Their answers go out once the workers have answered the requests they hold, which
    // came earlier.
    for (Request& request : waiting) {
        finishWithError(request, "The face detector was shut down before this frame was analysed.");
    }
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void BlazeFaceDetector::process(std::shared_ptr<VisionImage> image, FaceDetectionCallback completion) {
    // The orientation is read now, at submission, and the request keeps its own reference to the
    // image.
    Request request{0, image, image ? image->orientation() : UIImageOrientation::up, std::move(completion)};
    std::optional<Request> evicted;
    {
        std::lock_guard lock(mutex_);
        // Numbered under the lock, so the sequence order matches the backlog order.
        request.sequence = nextRequest_++;
        backlog_.push_back(std::move(request));
        // Example: with capacity 2 and requests 5 and 6 waiting, request 7 evicts 5, which is
        // answered with `overloadedMessage` outside the lock.
        if (backlog_.size() > configuration_.backlogCapacity) {
            evicted = std::move(backlog_.front());
            backlog_.pop_front();
        }
    }
    wake_.notify_one();
    if (evicted) {
        finishWithError(*evicted, overloadedMessage);
    }
}

void BlazeFaceDetector::suspend() {
    std::lock_guard lock(mutex_);
    // Requests go on queuing, and evicting at capacity, while workers are held.
    suspended_ = true;
}

void BlazeFaceDetector::resume() {
    {
        std::lock_guard lock(mutex_);
        suspended_ = false;
    }
    // Every worker has to recheck its predicate, not just one.
    wake_.notify_all();
}

void BlazeFaceDetector::work() {
    const FaceDetectorPerformanceMode mode = options().performanceMode();
    const auto& directory = configuration_.resourceDirectory;
    std::string loadError;
    // Each worker loads a network of its own, so no network is shared between threads.
    auto network = BlazeFaceNetwork::load(directory / FaceDetectorResources::modelFileName(mode),
                                          FaceDetectorResources::modelInputSize(mode), loadError);
    std::shared_ptr<FaceClassifier> classifier;
    // The classifier is loaded only when the network loaded and every classification was asked
    // for.
    if (network && options().classificationMode() == FaceDetectorClassificationMode::all) {
        std::string classifierError;
        classifier =
            FaceClassifier::load(directory / FaceDetectorResources::eyeCascadeFileName,
                                 directory / FaceDetectorResources::smileCascadeFileName, classifierError);
        // The estimates are extras: faces found without them are still faces.
        if (!classifier) {
            logOnce("Face classification is unavailable (" + classifierError +
                    "); faces are reported without smile and eye estimates.");
        }
    }
    const bool usable = network != nullptr;
    if (!usable) {
        logOnce(loadError);
    }

    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            // A suspended worker still wakes and leaves when the detector closes.
            wake_.wait(lock, [&] { return closing_ || (!suspended_ && !backlog_.empty()); });
            if (closing_) {
                return;
            }
            request = std::move(backlog_.front());
            backlog_.pop_front();
        }
        if (!usable) {
            // With no network, each request is still answered, with the load error, so the
            // sequence keeps moving.
            finishWithError(request, loadError);
            continue;
        }
        analyse(request, *network, classifier);
    }
}

void BlazeFaceDetector::analyse(Request& request, BlazeFaceNetwork& network,
                                const std::shared_ptr<FaceClassifier>& classifier) {
    CVImageBufferRef buffer =
        request.image ? CMSampleBufferGetImageBuffer(request.image->sampleBuffer()) : nullptr;
    if (!buffer) {
        finishWithError(request, "The frame has no image buffer to analyse.");
        return;
    }
    try {
        std::string error;
        auto upright = UprightImage::make(*buffer, request.orientation, network.inputSize(), error);
        if (!upright) {
            finishWithError(request, error);
            return;
        }
        const cv::Size uprightSize(upright->width, upright->height);
        // Example: a minimum face size of 0.1 on a 1280 x 720 upright image gives 72 px, so a face
        // whose longer side is under 72 px is dropped.
        const double smallestFace = options().minFaceSize() * std::min(upright->width, upright->height);
        std::vector<Face> faces;
        for (BlazeFaceDetection& detection : network.detect(upright->rgb, parameters_)) {
            // From the reduced image to full-size upright pixels.
            const float sx = float(upright->scaleX), sy = float(upright->scaleY);
            detection.box = cv::Rect2f(detection.box.x * sx, detection.box.y * sy, detection.box.width * sx,
                                       detection.box.height * sy);
            for (cv::Point2f& point : detection.keypoints) {
                point = {point.x * sx, point.y * sy};
            }
            // The test is made after scaling, in full-size upright pixels.
            if (std::max(detection.box.width, detection.box.height) < smallestFace) {
                continue;
            }
            Face face;
            face.frame = CGRect(detection.box.x, detection.box.y, detection.box.width, detection.box.height);
            face.confidence = detection.score;
            if (classifier) {
                // Only the grey pixels around the face are kept; the cascades run if and
                // when somebody reads the estimates.
                face.setEstimates(FaceClassifier::estimatesLater(
                    classifier,
                    FaceClassifier::sample(*buffer, request.orientation, uprightSize, detection)));
            }
            faces.push_back(face);
        }
        finish(request, std::move(faces), std::nullopt);
    } catch (const cv::Exception& e) {
        finishWithError(request, "Face detection failed: " + e.msg);
    } catch (const std::exception& e) {
        finishWithError(request, std::string("Face detection failed: ") + e.what());
    } catch (...) {
        // Every request must be answered, or the answers after it would wait forever.
        finishWithError(request, "Face detection failed.");
    }
}

void BlazeFaceDetector::finish(Request& request, std::optional<std::vector<Face>> faces,
                               std::optional<FaceDetectionError> error) {
    std::function<void()> answer;
    if (request.completion) {
        // Without a completion the answer stays empty, yet it still occupies its sequence slot so
        // that later answers are released.
        answer = [completion = std::move(request.completion), faces = std::move(faces),
                  error = std::move(error)] { completion(faces, error); };
    }
    std::lock_guard lock(answersMutex_);
    // Example: if request 3 finishes while `nextAnswer_` is 2, it waits in `finished_`; when 2
    // finishes, 2 and 3 are posted and `nextAnswer_` becomes 4.
    finished_.emplace(request.sequence, std::move(answer));
    // Posting under the lock keeps the main queue's order the requests' order.
    for (auto next = finished_.begin(); next != finished_.end() && next->first == nextAnswer_;
         next = finished_.erase(next), ++nextAnswer_) {
        // Empty answers are skipped but still advance `nextAnswer_`.
        if (next->second) {
            DispatchQueue::main()->async(std::move(next->second));
        }
    }
}

void BlazeFaceDetector::finishWithError(Request& request, std::string message) {
    finish(request, std::nullopt, FaceDetectionError{std::move(message)});
}
