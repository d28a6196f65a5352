#pragma once

#include <UIKit/NSLayoutConstraint.hpp>

// What tests read of a constraint's state in the layout. Main thread only.
class NSLayoutConstraintTestApi {
public:
    // True when the layout gave `constraint` up to resolve a conflict between required
    // constraints: the one the "Unable to simultaneously satisfy constraints" report
    // names as broken.
    static bool isBroken(const NSLayoutConstraint& constraint) { return constraint.isBroken(); }
};
