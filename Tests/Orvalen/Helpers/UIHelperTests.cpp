/*
 * Checks the UIHelper singleton. Its theme colours are 0–255 components divided by 255 with full
 * alpha, and it is built once and then kept. Its bundle is the component's own, holding every icon
 * at three scales, and differs from the main bundle. An override of the library bundle path is
 * followed only when it is made before the first read, which is why that test runs in a fresh
 * process.
 */
#include "Orvalen/Support/FreshProcess.hpp"

#include "Orvalen/Helpers/UIHelper.hpp"

#include <gtest/gtest.h>

// Each channel is compared exactly with the 0–255 value divided by 255. For example, mainColor's
// red must equal 65/255.
TEST(UIHelper, ColoursAreTheThemesComponentsAsFloats) {
    struct Case {
        const char* name;
        std::shared_ptr<UIColor> colour;
        float red, green, blue;
    };
    const auto& theme = UIHelper::instance();
    const Case cases[] = {
        {"mainColor", theme.mainColor, 65, 100, 236},
        {"secondaryColor", theme.secondaryColor, 108, 131, 228},
        {"appBlackColor", theme.appBlackColor, 17, 17, 19},
    };

    for (const auto& c : cases) {
        ASSERT_NE(c.colour, nullptr) << c.name;
        EXPECT_EQ(c.colour->red(), c.red / 255.0f) << c.name;
        EXPECT_EQ(c.colour->green(), c.green / 255.0f) << c.name;
        EXPECT_EQ(c.colour->blue(), c.blue / 255.0f) << c.name;
        EXPECT_EQ(c.colour->alpha(), 1.0f) << c.name;
    }
    // appBlackColor is (17, 17, 19), so it must not compare equal to the system black.
    EXPECT_FALSE(*theme.appBlackColor == *UIColor::blackColor());
}

TEST(UIHelper, InstanceIsMadeOnceAndKept) {
    const auto& first = UIHelper::instance();

    const auto& second = UIHelper::instance();

    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.mainColor, second.mainColor);
    EXPECT_EQ(first.bundle, second.bundle);
}

TEST(UIHelper, BundleIsTheComponentsOwnWithTheIconsNotTheMainBundle) {
    auto bundle = UIHelper::instance().bundle;

    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->bundlePath(), ORVALEN_BUNDLE_DIR);
    EXPECT_NE(bundle->bundlePath(), Bundle::mainBundle()->bundlePath());
    for (const char* icon : {"camera_icon", "check_icon", "ic_arrow_left", "ic_camera_flip", "ic_close",
                             "ic_done", "ic_face", "retry_icon"}) {
        // "" is the 1x file, and @2x and @3x are the scaled variants of the same icon.
        for (const char* suffix : {"", "@2x", "@3x"}) {
            EXPECT_TRUE(bundle->pathForResource(std::string(icon) + suffix, "png")) << icon << suffix;
        }
    }
}

TEST(UIHelper, BundleFollowsAnOverrideMadeBeforeTheFirstRead) {
    inFreshProcess([] {
        Bundle::setLibraryBundlePath("Orvalen.bundle", COMPONENT_BUNDLE_WITH_CATALOGUE_DIR);

        auto bundle = UIHelper::instance().bundle;

        EXPECT_EQ(bundle->bundlePath(), COMPONENT_BUNDLE_WITH_CATALOGUE_DIR);
    });
}
