/*
 * Names the component's resource bundle for lookup, and builds the shared theme object once, on
 * its first read.
 */
#include "Orvalen/Helpers/UIHelper.hpp"

std::optional<BundleLocation> ClassBundle<OrvalenVC>::location() {
    // The bundle's file name plus two candidate directories, given at build time by macros.
    return BundleLocation{"Orvalen.bundle", {ORVALEN_BUNDLE_BUILD_PATH, ORVALEN_BUNDLE_INSTALL_PATH}};
}

UIHelper::UIHelper()
    : mainColor(UIColor::colorWithRGBA(65.0f / 255.0f, 100.0f / 255.0f, 236.0f / 255.0f, 1.0f)),
      secondaryColor(UIColor::colorWithRGBA(108.0f / 255.0f, 131.0f / 255.0f, 228.0f / 255.0f, 1.0f)),
      appBlackColor(UIColor::colorWithRGBA(17.0f / 255.0f, 17.0f / 255.0f, 19.0f / 255.0f, 1.0f)),
      bundle(Bundle::bundleForClass<OrvalenVC>()) {}

const UIHelper& UIHelper::instance() {
    static const UIHelper helper;
    return helper;
}
