#pragma once

#include <Foundation/NSObject.hpp>

#include <atomic>
#include <cstddef>
#include <memory>

class UISelectionFeedbackGeneratorTestApi;

// Plays the light tap a phone gives when a selection changes. A desktop has no
// actuator, so nothing is felt; the calls are counted, per generator and for the
// process, for tests to read. Safe from any thread.
class UISelectionFeedbackGenerator : public NSObject {
public:
    static std::shared_ptr<UISelectionFeedbackGenerator> make() {
        return std::shared_ptr<UISelectionFeedbackGenerator>(new UISelectionFeedbackGenerator());
    }

    // Plays the feedback.
    void selectionChanged();
    // Readies the actuator for feedback that is about to come.
    void prepare();

private:
    friend class UISelectionFeedbackGeneratorTestApi;

    UISelectionFeedbackGenerator() = default;
    static std::atomic<std::size_t>& processSelectionChanges();
    static std::atomic<std::size_t>& processPreparations();

    std::atomic<std::size_t> selectionChanges_{0};
    std::atomic<std::size_t> preparations_{0};
};
