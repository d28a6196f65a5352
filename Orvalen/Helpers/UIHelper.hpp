#pragma once

#include <Foundation/Bundle.hpp>
#include <UIKit/UIColor.hpp>

#include <memory>
#include <optional>

class OrvalenVC;

// The screen controller, and with it the component's icons, belongs to the component's
// own bundle, Orvalen.bundle: beside the host executable, in the build tree, or
// installed beside the library.
template <> struct ClassBundle<OrvalenVC> { static std::optional<BundleLocation> location(); };

// The screen's theme colours and the component's own resource bundle. The component
// makes one, `instance()`, on its first read and reads every field through it.
struct UIHelper {
    UIHelper();

    static const UIHelper& instance();

    const std::shared_ptr<UIColor> mainColor;      // #4164EC
    const std::shared_ptr<UIColor> secondaryColor; // #6C83E4
    const std::shared_ptr<UIColor> appBlackColor;  // #111113, not pure black
    const std::shared_ptr<Bundle> bundle;          // the bundle of OrvalenVC, not the main bundle
};
