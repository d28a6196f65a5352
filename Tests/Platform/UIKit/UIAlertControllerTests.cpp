/*
 * Tests UIAlertController through its view and a test API. It must keep its texts and actions,
 * place buttons in a 270-point box centred in a 390×844 window, take taps meant for the screen
 * below, and dismiss before running a handler once. It must also render over a dimmed screen.
 * Screen builds a window whose root controller logs lifecycle calls and whose whole area is a
 * tap-counting control, and it clears the log after setup so tests see only what presenting
 * causes. Time moves only through advanceClock and pumpMainLoop, so transitions end at known
 * moments.
 */
#include "Platform/UIKit/Support/AppearanceLog.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/Testing/UIAlertControllerTestApi.hpp>
#include <UIKit/UIAlertController.hpp>
#include <UIKit/UIControl.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Every present and dismiss wait in these tests is measured against this duration.
constexpr double transition = UIViewController::transitionDuration;

struct TapCounter : UIView {
    int taps = 0;
    void tapped() { ++taps; }
};

// A white screen covered by a control that counts its taps, as the window's root.
struct Screen {
    // Members are initialised in declaration order, so the log exists before root is made with it.
    std::shared_ptr<AppearanceLog> log = std::make_shared<AppearanceLog>();
    std::shared_ptr<UIWindow> window = UIWindow::make({390, 844}, 1);
    std::shared_ptr<LoggingController> root = LoggingController::make("root", log);
    std::shared_ptr<TapCounter> counter = UIView::make<TapCounter>();

    Screen() {
        root->view()->setBackgroundColor(UIColor::whiteColor());
        // The control covers the whole window, so any tap that reaches the screen lands on it and
        // is counted.
        auto control = UIView::make<UIControl>({0, 0, 390, 844});
        control->addTarget(counter, &TapCounter::tapped, UIControlEventTouchUpInside);
        root->view()->addSubview(control);
        window->setRootViewController(root);
        // The loop is run so the root's own appearance calls happen here, and then the log is
        // cleared.
        pumpMainLoop();
        log->clear();
    }
};

// Picks are recorded as "title" in `picked`.
std::shared_ptr<UIAlertController>
makeAlert(std::vector<std::string>& picked, const std::vector<std::string>& titles = {"Settings", "Cancel"}) {
    auto alert = UIAlertController::makeWithTitle("Warning!", "Something needs your attention.",
                                                  UIAlertControllerStyleAlert);
    for (const auto& title : titles) {
        alert->addAction(UIAlertAction::makeWithTitle(
            title, UIAlertActionStyleDefault,
            [&picked](const std::shared_ptr<UIAlertAction>& action) { picked.push_back(action->title()); }));
    }
    return alert;
}

CGPoint centreInWindow(const UIView& view) {
    // The bounds are converted with a null target view, and the centre of the result is used as a
    // window tap point.
    CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    return {frame.midX(), frame.midY()};
}
} // namespace

TEST(UIAlertController, KeepsItsTextsAndActionsInOrderWithTheirStyles) {
    auto alert = UIAlertController::makeWithTitle("Title", "Message", UIAlertControllerStyleAlert);

    alert->addAction(UIAlertAction::makeWithTitle("Delete", UIAlertActionStyleDestructive));
    alert->addAction(UIAlertAction::makeWithTitle("OK", UIAlertActionStyleDefault));
    alert->addAction(UIAlertAction::makeWithTitle("Cancel", UIAlertActionStyleCancel));

    auto view = UIAlertControllerTestApi::alertView(*alert);
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->title(), "Title");
    EXPECT_EQ(alert->message(), "Message");
    EXPECT_EQ(alert->preferredStyle(), UIAlertControllerStyleAlert);
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyleDestructive);
    EXPECT_EQ(alert->actions()[2]->style(), UIAlertActionStyleCancel);
    EXPECT_EQ(view->titleLabel()->text(), "Title");
    EXPECT_EQ(view->messageLabel()->text(), "Message");
    ASSERT_EQ(view->buttons().size(), 3u);
    EXPECT_EQ(view->buttons()[0]->currentTitle(), "Delete");
    EXPECT_EQ(view->buttons()[2]->currentTitle(), "Cancel");
}

TEST(UIAlertController, TwoActionsSitSideBySideOthersAreStackedInACentredBox) {
    struct Case {
        std::vector<std::string> titles;
        std::vector<CGRect> buttons; // in the box
    };
    // Expected frames are inside the box with the button row starting at y = 0. One action spans
    // all 270 points, two split into 135 each, and three stack at 44 points each.
    const std::vector<Case> cases = {
        {{"One"}, {{0, 0, 270, 44}}},
        {{"One", "Two"}, {{0, 0, 135, 44}, {135, 0, 135, 44}}},
        {{"One", "Two", "Three"}, {{0, 0, 270, 44}, {0, 44, 270, 44}, {0, 88, 270, 44}}},
    };

    for (const Case& c : cases) {
        std::vector<std::string> picked;
        auto alert = makeAlert(picked, c.titles);
        auto view = UIAlertControllerTestApi::alertView(*alert);

        // Layout is forced so frames are final without presenting the alert in a window.
        view->layoutIfNeeded();

        CGRect box = view->box()->frame();
        CGFloat buttonsTop = view->buttons().front()->frame().minY();
        EXPECT_EQ(box.size.width, 270);
        // 195 and 422 are half of the window's 390 by 844, which places the box at the centre.
        EXPECT_NEAR(box.midX(), 195, 0.5);
        EXPECT_NEAR(box.midY(), 422, 0.5);
        EXPECT_EQ(box.size.height, buttonsTop + c.buttons.back().maxY());
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            CGRect expected = c.buttons[i];
            // Buttons sit below the title and message, so the first button's top is added to each
            // expected y.
            expected.origin.y += buttonsTop;
            EXPECT_EQ(view->buttons()[i]->frame(), expected) << c.titles.size() << " actions, button " << i;
        }
    }
}

TEST(UIAlertController, ShowsOverTheScreenWhichHearsNothingAndTakesNoTaps) {
    Screen screen;
    // This tap lands before the alert is shown, so the counter's only tap comes from here. The
    // later tap must hit the alert's view instead.
    screen.window->tap({20, 20});
    std::vector<std::string> picked;
    auto alert = makeAlert(picked);

    screen.root->present(alert, true);
    advanceClock(transition);
    auto tapped = screen.window->tap({20, 20});
    advanceClock(transition);

    // An empty log means presenting the alert gave the root no disappear calls, and its view also
    // stays in the window.
    EXPECT_TRUE(screen.log->empty());
    EXPECT_EQ(tapped, alert->view());
    EXPECT_EQ(screen.counter->taps, 1);
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(screen.root->presentedViewController(), alert);
    EXPECT_EQ(screen.root->view()->superview(), screen.window);
}

TEST(UIAlertController, ATapOnAButtonDismissesTheAlertThenRunsTheHandlerOnce) {
    Screen screen;
    std::vector<std::string> picked;
    auto alert = makeAlert(picked);
    screen.root->present(alert, true);
    advanceClock(transition);
    CGPoint settings = centreInWindow(*UIAlertControllerTestApi::button(*alert, 0));

    screen.window->tap(settings);
    // The second tap must not run the handler again. Copies of picked show that nothing has run
    // inside the tap or just before the transition ends.
    screen.window->tap(settings); // a second tap while the alert goes
    auto pickedInTheCall = picked;
    advanceClock(transition - 0.01);
    auto pickedBeforeTheEnd = picked;
    advanceClock(0.01);

    EXPECT_TRUE(pickedInTheCall.empty());
    EXPECT_TRUE(pickedBeforeTheEnd.empty());
    EXPECT_EQ(picked, std::vector<std::string>{"Settings"});
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
    EXPECT_EQ(alert->view()->superview(), nullptr);
}

TEST(UIAlertController, TheTestHookPicksByIndex) {
    Screen screen;
    std::vector<std::string> picked;
    auto alert = makeAlert(picked);
    screen.root->present(alert, false);
    pumpMainLoop();

    // Index 7 is out of range and gives no pick, and index 1 picks Cancel. The pick of 0 that
    // follows while the alert goes adds nothing, so only "Cancel" is recorded.
    UIAlertControllerTestApi::pickAction(*alert, 7);
    UIAlertControllerTestApi::pickAction(*alert, 1);
    UIAlertControllerTestApi::pickAction(*alert, 0);
    advanceClock(transition);

    EXPECT_EQ(picked, std::vector<std::string>{"Cancel"});
    EXPECT_EQ(screen.root->presentedViewController(), nullptr);
}

TEST(UIAlertController, RendersACentredBoxOverADimVeil) {
    Screen screen;
    // At scale 3, pixel coordinates are three times point coordinates, which is why the box sample
    // is multiplied by 3.
    screen.window->setScale(3);
    auto alert = UIAlertController::makeWithTitle(
        "Delete the photo?", "The photo you took will be lost. You can take another one.",
        UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::makeWithTitle("Delete", UIAlertActionStyleDestructive));
    alert->addAction(UIAlertAction::makeWithTitle("Keep", UIAlertActionStyleDefault));
    alert->addAction(UIAlertAction::makeWithTitle("Cancel", UIAlertActionStyleCancel));

    screen.root->present(alert, true);
    // This render happens at the moment of presenting, before any time passes, so the veil hasn't
    // darkened the screen yet.
    auto fadingIn = Renderer::render(*screen.window);
    advanceClock(transition);
    auto image = Renderer::render(*screen.window);
    std::string error;
    ASSERT_TRUE(image->writePNG(snapshotPath("alert-over-screen.png"), &error)) << error;

    CGRect box = UIAlertControllerTestApi::alertView(*alert)->box()->frame();
    EXPECT_TRUE(pixelNear(*fadingIn, 30, 30, rgba(255, 255, 255)));
    // 204 is 255 × 0.8, which is white under a 20 % black veil.
    EXPECT_TRUE(pixelNear(*image, 30, 30, rgba(204, 204, 204), 1)); // white under 20 % black
    // The sample is taken 6 points inside the box's top-left corner, clear of text, and must show
    // the box's fill.
    EXPECT_TRUE(pixelNear(*image, std::size_t(3 * (box.minX() + 6)), std::size_t(3 * (box.minY() + 6)),
                          rgba(245, 245, 245), 1));
}
