#include <UIKit/UIView.hpp>
