/*
 * Answers face-detection requests from a test's script instead of a network. Installing gives the
 * registry a factory whose detectors share one State with the script object. Each request is
 * logged, given the next queued or the standing answer, and counted as outstanding, then held or
 * posted to the main queue. Releasing posts held answers oldest first. The destructor puts the
 * registry back on its default factory.
 */
#include <FaceDetection/Testing/ScriptedFaceDetector.hpp>

#include <FaceDetection/Testing/FaceDetectorRegistryTestApi.hpp>

#include <Dispatch/DispatchQueue.hpp>

#include <algorithm>
#include <deque>
#include <mutex>

// The script, each scripted detector and each posted answer hold this strongly, the factory only
// weakly, so answers already posted still run and update the count after the script is gone.
struct ScriptedFaceDetector::State {
    struct Pending {
        Answer answer;
        FaceDetectionCallback completion;
        std::shared_ptr<VisionImage> image; // kept until answered
    };

    mutable std::mutex mutex;
    Answer standing = Answer::none();
    std::deque<Answer> queued;
    bool holding = false;
    std::deque<Pending> held;
    std::vector<Request> requests;
    std::vector<FaceDetectorOptions> built;
    std::size_t outstanding = 0;

    // Posts the answer; the count of outstanding requests drops when it has run.
    void deliver(const std::shared_ptr<State>& self, Pending pending) {
        DispatchQueue::main()->async([self, pending = std::move(pending)]() mutable {
            if (pending.completion) {
                pending.completion(pending.answer.faces, pending.answer.error);
            }
            // Completion and image are let go before the count drops, so a test that sees zero
            // outstanding also finds the logged weak pointers expired unless it holds the images
            // itself.
            pending.completion = nullptr;
            pending.image.reset();
            // Locked only for the decrement: the completion ran unlocked, so it may call the
            // script's members, which take this non-recursive mutex.
            std::lock_guard lock(self->mutex);
            --self->outstanding;
        });
    }
};

namespace {

class ScriptedDetector final : public FaceDetector {
public:
    ScriptedDetector(const FaceDetectorOptions& options, std::shared_ptr<ScriptedFaceDetector::State> state)
        : FaceDetector(options), state_(std::move(state)) {}

    void process(std::shared_ptr<VisionImage> image, FaceDetectionCallback completion) override {
        ScriptedFaceDetector::State::Pending pending;
        bool hold;
        {
            std::lock_guard lock(state_->mutex);
            // Orientation and pointers are read now, during the call; a null image is logged as
            // `up` with empty pointers.
            state_->requests.push_back({options(), image ? image->orientation() : UIImageOrientation::up,
                                        image, image ? image->sampleBuffer() : nullptr});
            // Queued answers go first, each used once: with A and B queued and standing S, four
            // requests get A, B, S, S.
            if (state_->queued.empty()) {
                pending.answer = state_->standing;
            } else {
                pending.answer = std::move(state_->queued.front());
                state_->queued.pop_front();
            }
            pending.completion = std::move(completion);
            pending.image = std::move(image);
            ++state_->outstanding;
            // Whether to hold is read under the same lock that picked the answer, so a concurrent
            // setHoldsAnswers applies to the whole request or not at all.
            hold = state_->holding;
            if (hold) {
                state_->held.push_back(std::move(pending));
            }
        }
        if (!hold) {
            state_->deliver(state_, std::move(pending));
        }
    }

private:
    std::shared_ptr<ScriptedFaceDetector::State> state_;
};

} // namespace

ScriptedFaceDetector::Answer ScriptedFaceDetector::Answer::failure(std::string message) {
    return {std::nullopt, FaceDetectionError{std::move(message)}};
}

ScriptedFaceDetector::Answer ScriptedFaceDetector::Answer::found(const std::vector<CGRect>& frames) {
    std::vector<Face> faces;
    for (const CGRect& frame : frames) {
        Face face;
        face.frame = frame;
        face.confidence = 1.0;
        faces.push_back(face);
    }
    return {std::move(faces), std::nullopt};
}

ScriptedFaceDetector::Answer ScriptedFaceDetector::Answer::none() {
    return {std::vector<Face>{}, std::nullopt};
}

ScriptedFaceDetector::Answer ScriptedFaceDetector::Answer::absent() {
    return {std::nullopt, std::nullopt};
}

ScriptedFaceDetector::ScriptedFaceDetector() : state_(std::make_shared<State>()) {}

std::shared_ptr<ScriptedFaceDetector> ScriptedFaceDetector::install() {
    std::shared_ptr<ScriptedFaceDetector> script(new ScriptedFaceDetector());
    // Captured weakly so the registry's copy of the factory does not keep the State alive by
    // itself.
    std::weak_ptr<State> weakState = script->state_;
    FaceDetectorRegistryTestApi::setFactory([weakState](const FaceDetectorOptions& options) {
        auto state = weakState.lock();
        if (!state) {
            // Only reachable if the script went away while another thread asked: answer
            // as an empty script would.
            state = std::make_shared<State>();
        }
        {
            std::lock_guard lock(state->mutex);
            state->built.push_back(options);
        }
        // Each detector holds the State strongly, so it keeps logging and answering as long as
        // anyone holds it.
        return std::make_shared<ScriptedDetector>(options, state);
    });
    return script;
}

// The registry is restored first, so it stops making scripted detectors and forgets the current
// ones; held answers are then dropped without running and taken off the outstanding count, while
// answers already posted still run.
ScriptedFaceDetector::~ScriptedFaceDetector() {
    FaceDetectorRegistryTestApi::setFactory(nullptr);
    std::deque<State::Pending> dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped.swap(state_->held);
        state_->outstanding -= dropped.size();
    }
}

// Affects only later requests, since each request's answer is picked when `process` runs.
void ScriptedFaceDetector::setAnswer(Answer answer) {
    std::lock_guard lock(state_->mutex);
    state_->standing = std::move(answer);
}

void ScriptedFaceDetector::queueAnswer(Answer answer) {
    std::lock_guard lock(state_->mutex);
    state_->queued.push_back(std::move(answer));
}

// Switching off leaves earlier held answers held, so later requests can be answered before them.
void ScriptedFaceDetector::setHoldsAnswers(bool hold) {
    std::lock_guard lock(state_->mutex);
    state_->holding = hold;
}

// Takes up to `count` from the front under the lock, then posts them in that order outside it:
// with three held, release(5) posts three and returns 3; release(0) posts none.
std::size_t ScriptedFaceDetector::release(std::size_t count) {
    std::deque<State::Pending> released;
    {
        std::lock_guard lock(state_->mutex);
        while (count-- > 0 && !state_->held.empty()) {
            released.push_back(std::move(state_->held.front()));
            state_->held.pop_front();
        }
    }
    for (auto& pending : released) {
        state_->deliver(state_, std::move(pending));
    }
    return released.size();
}

std::size_t ScriptedFaceDetector::releaseAll() {
    return release(heldRequests());
}

// A count above one means the registry was reset and these options asked for again.
std::size_t ScriptedFaceDetector::detectorsBuilt(const FaceDetectorOptions& options) const {
    std::lock_guard lock(state_->mutex);
    return std::size_t(std::count(state_->built.begin(), state_->built.end(), options));
}

std::size_t ScriptedFaceDetector::detectorsBuilt() const {
    std::lock_guard lock(state_->mutex);
    return state_->built.size();
}

std::vector<ScriptedFaceDetector::Request> ScriptedFaceDetector::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t ScriptedFaceDetector::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests.size();
}

std::size_t ScriptedFaceDetector::outstandingRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->outstanding;
}

std::size_t ScriptedFaceDetector::heldRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->held.size();
}
