#pragma once

#include <UIKit/UIView.hpp>

// What tests read of a view's internal state. Main thread only.
class UIViewTestApi {
public:
    // How many times `layoutSubviews` ran on `view`, so a test can count layout passes
    // instead of assuming them.
    static int layoutPassCount(const UIView& view) { return view.layoutPassCount_; }
};
