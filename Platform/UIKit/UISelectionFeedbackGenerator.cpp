/*
 * Counts each call twice, on the generator and in process-wide counters that start at zero on
 * first use; atomic increments let any thread call.
 */
#include <UIKit/UISelectionFeedbackGenerator.hpp>

std::atomic<std::size_t>& UISelectionFeedbackGenerator::processSelectionChanges() {
    static std::atomic<std::size_t> count{0};
    return count;
}

std::atomic<std::size_t>& UISelectionFeedbackGenerator::processPreparations() {
    static std::atomic<std::size_t> count{0};
    return count;
}

void UISelectionFeedbackGenerator::selectionChanged() {
    selectionChanges_.fetch_add(1);
    processSelectionChanges().fetch_add(1);
}

void UISelectionFeedbackGenerator::prepare() {
    preparations_.fetch_add(1);
    processPreparations().fetch_add(1);
}
