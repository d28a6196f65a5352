#pragma once

// The toolkit's platform API in one include.

#include <UIKit/NSCoder.hpp>
#include <UIKit/NSLayoutAnchor.hpp>
#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/NSTextAlignment.hpp>
#include <UIKit/UIButton.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UIControl.hpp>
#include <UIKit/UIDevice.hpp>
#include <UIKit/UIDeviceOrientation.hpp>
#include <UIKit/UIEdgeInsets.hpp>
#include <UIKit/UIFont.hpp>
#include <UIKit/UIGraphics.hpp>
#include <UIKit/UIImage.hpp>
#include <UIKit/UIImageOrientation.hpp>
#include <UIKit/UIImageView.hpp>
#include <UIKit/UILabel.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIResponder.hpp>
#include <UIKit/UIScreen.hpp>
#include <UIKit/UITouch.hpp>
#include <UIKit/UITraitCollection.hpp>
#include <UIKit/UIView.hpp>
#include <UIKit/UIViewAnimationOptions.hpp>
#include <UIKit/UIViewPropertyAnimator.hpp>
#include <UIKit/UIWindow.hpp>
