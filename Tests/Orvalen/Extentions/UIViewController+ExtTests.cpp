/*
 * Checks openSettingsUIAlertView, which presents, over a screen, an alert offering to open the
 * app's settings. A fixture puts a logging screen on a window, lets its first appearance calls
 * run, then clears the log. Buttons are tapped through the window at their converted centres.
 * ApplicationCallLog records the application's calls, and each case sets the settings URL string
 * and the canOpen answer. TearDown resets that application state.
 */
#include "Orvalen/Extentions/UIViewController+Ext.hpp"
#include "Orvalen/Helpers/Global.hpp"
#include "Platform/UIKit/Support/AppearanceLog.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Testing/ApplicationCallLog.hpp>
#include <UIKit/Testing/UIAlertControllerTestApi.hpp>
#include <UIKit/Testing/UIApplicationTestApi.hpp>
#include <UIKit/UIAlertController.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// Every present and dismiss is waited out for this long on the manual clock.
constexpr double transition = UIViewController::transitionDuration;

// A screen on the window with the settings alert over it, shown.
struct SettingsAlert : testing::Test {
    std::shared_ptr<AppearanceLog> log = std::make_shared<AppearanceLog>();
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 1);
    std::shared_ptr<LoggingController> screen = LoggingController::make("screen", log);

    void SetUp() override {
        window->setRootViewController(screen);
        pumpMainLoop();
        // Clears the calls made by putting the screen on the window, so any later entry comes from
        // the alert.
        log->clear();
    }
    void TearDown() override { UIApplicationTestApi::reset(); }

    std::shared_ptr<UIAlertController> showAlert() {
        openSettingsUIAlertView(*screen);
        advanceClock(transition);
        // Null when nothing is presented or the presented controller is not an alert.
        return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    }

    // Taps the button of action `index` through the window and lets the alert go.
    void tapAction(UIAlertController& alert, std::size_t index) {
        auto button = UIAlertControllerTestApi::button(alert, index);
        // Converted to window coordinates, because window->tap takes points in the window.
        CGRect frame = button->convertRectToView(button->bounds(), nullptr);
        window->tap({frame.midX(), frame.midY()});
        advanceClock(transition);
    }
};
} // namespace

TEST_F(SettingsAlert, ShowsTheWarningWithSettingsThenCancelBothInTheDefaultStyle) {
    auto alert = showAlert();

    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->preferredStyle(), UIAlertControllerStyleAlert);
    EXPECT_EQ(alert->title(), "Warning!");
    EXPECT_EQ(alert->message(),
              "you seems like you have rejected the camera permession, please go to settings "
              "and reallow the camera permission");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Settings");
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyleDefault);
    EXPECT_EQ(alert->actions()[1]->style(), UIAlertActionStyleDefault);
    EXPECT_EQ(alert->view()->superview(), window);
    EXPECT_TRUE(log->empty()); // the screen stays, without appearance calls
}

TEST_F(SettingsAlert, ReadsTheTextsAtEachCall) {
    // A reference to the shared title string. Changing it between calls shows that each alert
    // reads the text anew. The old value is put back so later tests see the shipped title.
    auto& title = Global::Strings::warning();
    std::string shipped = title;
    auto first = showAlert();
    tapAction(*first, 1);

    title = "Achtung!";
    auto second = showAlert();
    title = shipped;

    EXPECT_EQ(first->title(), "Warning!");
    EXPECT_EQ(second->title(), "Achtung!");
    EXPECT_NE(first, second);
}

TEST_F(SettingsAlert, SettingsHasThreeOutcomes) {
    struct Case {
        std::string name;
        std::string settingsString;
        bool canOpen;
        std::vector<std::string> opened;
        std::size_t askedCanOpen;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"opens", "app-settings:", true, {"app-settings:"}, 1, ""},
        {"cannot open", "app-settings:", false, {}, 1, ""},
        {"no URL", "", true, {}, 0, "Couldn't Get settings urls\n"},
    };

    // With a URL, the app asks canOpen once and opens the URL only when the answer is yes. With an
    // empty settings string it asks nothing and prints its message to stdout instead.
    for (const Case& c : cases) {
        auto applicationLog = ApplicationCallLog::install();
        applicationLog->setCanOpen(c.canOpen);
        UIApplicationTestApi::setOpenSettingsURLString(c.settingsString);
        auto alert = showAlert();

        testing::internal::CaptureStdout();
        tapAction(*alert, 0);
        std::string output = testing::internal::GetCapturedStdout();

        EXPECT_EQ(applicationLog->openedURLs(), c.opened) << c.name;
        // Each canOpen question and each open counts as one recorded call.
        EXPECT_EQ(applicationLog->calls().size(), c.askedCanOpen + c.opened.size()) << c.name;
        for (const auto& call : applicationLog->calls()) {
            EXPECT_TRUE(call.options.empty()) << c.name;
        }
        EXPECT_EQ(output, c.output) << c.name;
        EXPECT_EQ(screen->presentedViewController(), nullptr) << c.name;
        // Reset inside the loop, so one case's URL string and canOpen answer do not carry into the
        // next.
        UIApplicationTestApi::reset();
    }
}

TEST_F(SettingsAlert, CancelOnlyClosesTheAlert) {
    auto applicationLog = ApplicationCallLog::install();
    auto alert = showAlert();

    testing::internal::CaptureStdout();
    tapAction(*alert, 1);
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(applicationLog->calls().empty());
    EXPECT_EQ(output, "");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(alert->view()->superview(), nullptr);
    // Only the screen's view is left in the window after the alert goes.
    EXPECT_EQ(window->subviews(), std::vector<UIViewRef>{screen->view()});
    EXPECT_TRUE(log->empty());
}
