// The screen a person sees after refusing camera access: the permission panel on the
// white screen, the settings alert presented over it. Written to PNG for a person to
// look at.

#include "Orvalen/Support/HostFonts.hpp"

#include "Orvalen/Extentions/UIViewController+Ext.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"
#include "Orvalen/Views/UIView/RequestCameraPermissionView.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <string>

TEST(PermissionPanelSettingsAlertSnapshot, TheAlertLiesCentredOverTheDimmedPanel) {
    registerHostFonts();
    auto window = UIWindow::make({390, 844}, 3);
    window->setSafeAreaInsets({47, 0, 34, 0});
    auto screen = UIViewController::make();
    window->setRootViewController(screen);
    screen->view()->setBackgroundColor(UIColor::whiteColor());
    auto panel = RequestCameraPermissionView::make();
    screen->view()->addSubview(panel);
    panel->setFrame(screen->view()->bounds());
    pumpMainLoop();

    openSettingsUIAlertView(*screen);
    advanceClock(UIViewController::transitionDuration);
    auto image = Renderer::render(*window);
    std::string error;
    ASSERT_TRUE(image->writePNG(snapshotPath("permission-panel-settings-alert.png"), &error)) << error;

    ASSERT_NE(screen->presentedViewController(), nullptr);
    // Beside the column the white screen shows under the veil; the Allow button's fill is
    // dimmed with it.
    EXPECT_TRUE(pixelNear(*image, 3 * 20, 3 * 120, rgba(204, 204, 204), 1));
    auto allow = panel->subviews().at(3)->frame();
    const auto beside = image->pixel(std::size_t(3 * (allow.minX() + 8)), std::size_t(3 * allow.midY()));
    EXPECT_TRUE(pixelNear(*image, std::size_t(3 * (allow.minX() + 8)), std::size_t(3 * allow.midY()),
                          rgba(52, 80, 189), 1))
        << describe(beside);
}
