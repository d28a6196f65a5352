/*
 * Tests UIViewController's creation, view loading, parent and child links, and the responder
 * chain. Probe is a subclass that records, from inside its initialisers, what its own member holds
 * at that moment, and counts its view loads. ScreenSize puts the main screen back to 390 by 844
 * when a test that resizes it ends. Each creation path goes through a make function, and the tests
 * check that the subclass's members exist before its initialiser runs.
 */
#include "Platform/UIKit/Support/AppearanceLog.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/UIControl.hpp>
#include <UIKit/UINavigationController.hpp>
#include <UIKit/UIScreen.hpp>
#include <UIKit/UIViewController.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// Records what its initialiser and its first view load could see.
class Probe : public UIViewController {
public:
    // Set at construction; an initialiser that ran before the subclass's members existed would not
    // see "built".
    std::vector<std::string> field{"built"};
    std::vector<std::string> seenByInitialiser;
    CGRect boundsInViewDidLoad{};
    int loads = 0;

protected:
    void initWithNibName(const std::optional<std::string>& nibName,
                         const std::shared_ptr<Bundle>& bundle) override {
        UIViewController::initWithNibName(nibName, bundle);
        seenByInitialiser = field;
    }
    // A failing base decode returns false before anything is recorded, and makeWithCoder then
    // yields null, as AFailedDecodeYieldsNoController checks.
    bool initWithCoder(NSCoder& coder) override {
        if (!UIViewController::initWithCoder(coder)) {
            return false;
        }
        seenByInitialiser = field;
        return true;
    }
    void viewDidLoad() override {
        ++loads;
        // Read during viewDidLoad, so it shows the size the view had when it was loaded.
        boundsInViewDidLoad = view()->bounds();
    }
};

// Restores the screen's size after a test changes it.
struct ScreenSize {
    // Runs when the test's scope ends, including after a failed ASSERT returns early, so later
    // tests see the default screen size.
    ~ScreenSize() { UIScreen::mainScreen().setSize({390, 844}); }
};
} // namespace

TEST(UIViewController, EachInitialiserRunsAfterTheSubclassFieldsExist) {
    struct Case {
        std::string name;
        std::function<std::shared_ptr<Probe>()> make;
        std::optional<std::string> nibName;
        bool hasBundle;
    };
    auto bundle = Bundle::mainBundle();
    auto decoding = NSCoder::decoding();
    // Only the nib path keeps a nib name and a bundle; the plain and coder paths have neither.
    const std::vector<Case> cases = {
        {"plain", [] { return UIViewController::make<Probe>(); }, std::nullopt, false},
        {"nib", [&] { return UIViewController::makeWithNibName<Probe>("Screen", bundle); }, "Screen", true},
        {"coder", [&] { return UIViewController::makeWithCoder<Probe>(decoding); }, std::nullopt, false},
    };

    for (const Case& c : cases) {
        auto controller = c.make();

        ASSERT_NE(controller, nullptr) << c.name;
        EXPECT_EQ(controller->seenByInitialiser, std::vector<std::string>{"built"}) << c.name;
        EXPECT_EQ(controller->nibName(), c.nibName) << c.name;
        EXPECT_EQ(controller->nibBundle() != nullptr, c.hasBundle) << c.name;
        EXPECT_FALSE(controller->isViewLoaded()) << c.name;
        // className reports the demangled type name, including the anonymous namespace.
        EXPECT_EQ(controller->className(), "(anonymous namespace)::Probe") << c.name;
    }
}

TEST(UIViewController, AFailedDecodeYieldsNoController) {
    auto failing = NSCoder::failing();

    auto controller = UIViewController::makeWithCoder<Probe>(failing);

    EXPECT_EQ(controller, nullptr);
}

TEST(UIViewController, LoadsAScreenSizedViewOnceOnFirstUse) {
    ScreenSize restore;
    // The screen is resized before the controller is made, so the view loaded later takes 320 by
    // 568.
    UIScreen::mainScreen().setSize({320, 568});
    auto controller = UIViewController::make<Probe>();

    const auto& view = controller->view();
    // A second access must not load the view again, so loads stays at 1.
    controller->view();

    EXPECT_TRUE(controller->isViewLoaded());
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(controller->boundsInViewDidLoad, (CGRect{0, 0, 320, 568}));
    EXPECT_EQ(view->autoresizingMask(), UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The view passes events on to its controller.
    EXPECT_EQ(view->nextResponder(), controller);
}

TEST(UIViewController, TheScreenIsAPhoneUnlessTheHostSaysOtherwise) {
    // With no host override, the default screen is 390 by 844 points.
    EXPECT_EQ(UIScreen::mainScreen().bounds(), (CGRect{0, 0, 390, 844}));
}

TEST(UIViewController, ChildrenKnowTheirParentAndTheNearestNavigationController) {
    auto root = UIViewController::make();
    auto navigation = UINavigationController::makeWithRootViewController(root);
    auto child = UIViewController::make();
    auto grandchild = UIViewController::make();

    root->addChildViewController(child);
    child->addChildViewController(grandchild);

    EXPECT_EQ(child->parentViewController(), root);
    EXPECT_EQ(root->childViewControllers(), std::vector<UIViewControllerRef>{child});
    // navigationController walks up through the parents: from grandchild to child to root, then to
    // the navigation controller that holds root.
    EXPECT_EQ(grandchild->navigationController(), navigation);
    EXPECT_EQ(root->navigationController(), navigation);
    // A navigation controller does not report itself.
    EXPECT_EQ(navigation->navigationController(), nullptr);
}

TEST(UIViewController, LeavingTheParentTellsTheChild) {
    struct Child : UIViewController {
        std::vector<std::string> calls;
        void willMoveToParentViewController(const UIViewControllerRef& parent) override {
            calls.push_back(parent ? "willMove(parent)" : "willMove(none)");
        }
        void didMoveToParentViewController(const UIViewControllerRef& parent) override {
            calls.push_back(parent ? "didMove(parent)" : "didMove(none)");
        }
    };
    auto parent = UIViewController::make();
    auto child = UIViewController::make<Child>();

    parent->addChildViewController(child);
    child->removeFromParentViewController();

    // Adding a child gives only willMove with the parent, and removing it gives only didMove with
    // none.
    EXPECT_EQ(child->calls, (std::vector<std::string>{"willMove(parent)", "didMove(none)"}));
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_TRUE(parent->childViewControllers().empty());
}

TEST(UIViewController, AControllerCannotBecomeTheChildOfItsOwnChild) {
    auto parent = UIViewController::make();
    auto child = UIViewController::make();
    parent->addChildViewController(child);

    testing::internal::CaptureStderr();
    // This would make a cycle, so it is refused with a message and neither link changes.
    child->addChildViewController(parent);
    std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_EQ(parent->parentViewController(), nullptr);
    EXPECT_TRUE(child->childViewControllers().empty());
    EXPECT_NE(messages.find("cannot become a child"), std::string::npos);
}

TEST(UIViewController, ActionsTravelFromTheViewThroughItsControllerToTheWindow) {
    // A control in a child's view reaches the child, then the view the child's view lies
    // in, then that view's controller, then the window.
    struct Handler : UIViewController {
        // Points at the test's shared list, which both handlers write to.
        std::vector<std::string>* handled = nullptr;
        void handle(const std::string& name) {
            // Registers the action under its name, so a control with a null target can find it by
            // walking up the responder chain.
            exposeAction(name, [this, name] { handled->push_back(name); });
        }
    };
    std::vector<std::string> handled;
    auto window = UIWindow::make({390, 844}, 1);
    auto parent = UIViewController::make<Handler>();
    auto child = UIViewController::make<Handler>();
    parent->handled = child->handled = &handled;
    parent->handle("parentAction");
    child->handle("childAction");
    window->setRootViewController(parent);
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    auto control = UIView::make<UIControl>({0, 0, 50, 50});
    child->view()->addSubview(control);
    // A null target sends the action along the responder chain, starting from the control.
    control->addTarget(nullptr, "childAction", UIControlEventTouchUpInside);
    control->addTarget(nullptr, "parentAction", UIControlEventTouchUpInside);

    // Both targets fire in the order they were added: the child handles its own action and passes
    // the parent's action up to the parent.
    window->tap({10, 10});

    EXPECT_EQ(handled, (std::vector<std::string>{"childAction", "parentAction"}));
    // The child's view lies in the parent's view, so the child hands on to that view; the parent,
    // as the window's root, hands on to the window.
    EXPECT_EQ(child->nextResponder(), parent->view());
    EXPECT_EQ(parent->nextResponder(), window);
}

TEST(UIViewController, WithoutASuperviewTheChainGoesOnToTheParentOrThePresenter) {
    auto window = UIWindow::make({390, 844}, 1);
    auto root = UIViewController::make();
    auto child = UIViewController::make();
    auto presented = UIViewController::make();
    window->setRootViewController(root);
    root->addChildViewController(child);

    root->present(presented, false);
    // With its view out of the hierarchy, presented has no superview to pass events to.
    presented->view()->removeFromSuperview();

    // The child's view was never added to a superview, so both fall back: the child to its parent
    // and presented to its presenter.
    EXPECT_EQ(child->nextResponder(), root);
    EXPECT_EQ(presented->nextResponder(), root);
}
