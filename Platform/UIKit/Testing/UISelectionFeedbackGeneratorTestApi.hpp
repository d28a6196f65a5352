#pragma once

#include <UIKit/UISelectionFeedbackGenerator.hpp>

#include <cstddef>

// The feedback calls counted so far, per generator and for the whole process (for a
// generator a test cannot reach, such as a type's private static one).
class UISelectionFeedbackGeneratorTestApi {
public:
    static std::size_t selectionChangedCount(const UISelectionFeedbackGenerator& generator) {
        return generator.selectionChanges_.load();
    }
    static std::size_t prepareCount(const UISelectionFeedbackGenerator& generator) {
        return generator.preparations_.load();
    }
    static std::size_t processSelectionChangedCount() {
        return UISelectionFeedbackGenerator::processSelectionChanges().load();
    }
    static std::size_t processPrepareCount() {
        return UISelectionFeedbackGenerator::processPreparations().load();
    }
};
