#pragma once

#include <UIKit/Layout/LayoutSystem.hpp>

// What tests read of the constraint layout. Main thread only.
class LayoutSystemTestApi {
public:
    // How many times layouts in this process have rebuilt their engine; a test compares
    // the count before and after a change.
    static int rebuildCount() { return detail::LayoutSystem::rebuilds_; }
};
