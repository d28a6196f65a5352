#pragma once

#include <UIKit/UIViewPropertyAnimator.hpp>

#include <memory>
#include <vector>

// What tests reach of property animators. Main thread only.
class UIViewPropertyAnimatorTestApi {
public:
    // The animators started and not yet ended or stopped, waiting for their delay or
    // running, in the order they were started. Reaches animators nobody holds, so a test
    // can stop one with `stopAnimation(false)` and end it with `finishAnimation`.
    static std::vector<std::shared_ptr<UIViewPropertyAnimator>> runningAnimators() {
        return UIViewPropertyAnimator::runningAnimators();
    }
};
