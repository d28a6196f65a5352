/*
 * Keeps the stack of child controllers and moves their views in and out on push and pop. Both
 * calls change stack_ and the child links at once, put the incoming view beneath the bar, queue
 * the outgoing controller in leaving_ and count the move in runningTransitions_. When
 * afterTransition fires, the appearance changes end, and transitionEnded removes the queued views
 * once no move is still running. Before the view loads, only the stack and the child links change;
 * loadView then installs the top child alone.
 */
#include <UIKit/UINavigationController.hpp>

#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/Presentation/Transition.hpp>
#include <UIKit/UILayoutGuide.hpp>

#include <algorithm>
#include <cstdio>
#include <utility>

// The bar exists from construction, so navigationBar() can be configured before the view loads.
UINavigationController::UINavigationController() : navigationBar_(UINavigationBar::make()) {}

std::shared_ptr<UINavigationController> UINavigationController::makeWithRootViewController(
    const std::shared_ptr<UIViewController>& rootViewController) {
    auto navigation = UIViewController::make<UINavigationController>();
    // The view is not loaded yet, so this push only records the root and makes it a child.
    navigation->pushViewController(rootViewController, false);
    return navigation;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

bool UINavigationController::isOnScreen() const {
    return appearanceState() == AppearanceState::appearing || appearanceState() == AppearanceState::appeared;
}

void UINavigationController::loadView() {
    UIViewController::loadView();
    const auto& root = viewIfLoaded();
    navigationBar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(navigationBar_);
    NSLayoutConstraint::activateConstraints({
        navigationBar_->topAnchor().constraintEqualToAnchor(root->topAnchor()),
        navigationBar_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        navigationBar_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
        navigationBar_->bottomAnchor().constraintEqualToAnchor(root->safeAreaLayoutGuide()->topAnchor(),
                                                               UINavigationBar::barHeight),
    });
    // Children pushed before the view loaded get no view; only the top one is shown.
    if (auto top = topViewController()) {
        installChildView(*top);
    }
}

void UINavigationController::installChildView(UIViewController& child) {
    const auto& root = viewIfLoaded();
    const auto& view = child.view();
    // Kept out of any enclosing animation block, so the frame is set at once rather than animated
    // from its old value.
    UIView::performWithoutAnimation([&] { view->setFrame(root->bounds()); });
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto subviews = root->subviews();
    auto bar = std::find(subviews.begin(), subviews.end(), navigationBar_);
    // Inserting at the bar's index puts the child directly below the bar, so the bar stays in
    // front.
    root->insertSubview(view, std::size_t(bar - subviews.begin()));
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                bool animated) {
    if (!controller) {
        return;
    }
    if (controller.get() == this || controller->parentViewController() ||
        std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
        std::fprintf(stderr, "%s cannot push %s: it is already in a stack or has a parent.\n",
                     description().c_str(), controller->description().c_str());
        return;
    }
    // The completion holds self, so the navigation controller lives until the move ends.
    auto self = sharedAs<UINavigationController>();
    auto former = topViewController();
    addChildViewController(controller);
    stack_.push_back(controller);
    if (!isViewLoaded()) {
        // The view shows the top child when it loads.
        controller->didMoveToParentViewController(self);
        return;
    }
    bool visible = isOnScreen();
    detail::AppearanceChange disappearing;
    // The leaving child's change is built before the coming one's, so its "will" call comes first.
    if (visible && former) {
        disappearing = detail::AppearanceChange(former, false, animated);
    }
    if (former) {
        // The former top's view stays in place under the sliding view until every running move
        // ends.
        leaving_.push_back(former);
    }
    installChildView(*controller);
    detail::AppearanceChange appearing;
    if (visible) {
        appearing = detail::AppearanceChange(controller, true, animated);
    }
    CGRect bounds = viewIfLoaded()->bounds();
    // The first child just appears; a later one starts one width to the right, e.g. from x 390 to
    // x 0 for a view 390 points wide.
    if (former) {
        CGRect from = bounds;
        from.origin.x += bounds.size.width;
        detail::moveView(*controller->view(), from, bounds, animated);
    }
    // Counted before afterTransition is called, so each transitionEnded decrement pairs with an
    // increment.
    ++runningTransitions_;
    detail::afterTransition(animated, [self, controller, disappearing, appearing] {
        disappearing.end();
        appearing.end();
        // didMove goes out only after the move has ended.
        controller->didMoveToParentViewController(self);
        self->transitionEnded();
    });
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    // The root stays: with one controller left, or none, nothing changes.
    if (stack_.size() <= 1) {
        return nullptr;
    }
    auto self = sharedAs<UINavigationController>();
    auto popped = stack_.back();
    stack_.pop_back();
    auto top = stack_.back();
    // willMove goes out at once; removeFromParentViewController waits for the end of the move, so
    // the popped controller still has its parent during its disappearance calls.
    popped->willMoveToParentViewController(nullptr);
    if (!isViewLoaded()) {
        popped->removeFromParentViewController();
        return popped;
    }
    bool visible = isOnScreen();
    detail::AppearanceChange disappearing;
    if (visible) {
        disappearing = detail::AppearanceChange(popped, false, animated);
    }
    // The uncovered child goes back beneath the one that leaves.
    const auto& root = viewIfLoaded();
    // An earlier transitionEnded may have taken the uncovered view out; it is reinstalled and then
    // moved to index 0, below the popped view.
    if (const auto& topView = top->view(); topView->superview() != root) {
        installChildView(*top);
        root->insertSubview(topView, 0);
    }
    // Without animation the popped view does not move; transitionEnded takes it out.
    if (const auto& poppedView = popped->viewIfLoaded(); poppedView && animated) {
        CGRect to = poppedView->frame();
        to.origin.x += to.size.width;
        detail::moveView(*poppedView, poppedView->frame(), to, true);
    }
    leaving_.push_back(popped);
    detail::AppearanceChange appearing;
    if (visible) {
        appearing = detail::AppearanceChange(top, true, animated);
    }
    ++runningTransitions_;
    detail::afterTransition(animated, [self, popped, disappearing, appearing] {
        disappearing.end();
        appearing.end();
        popped->removeFromParentViewController();
        self->transitionEnded();
    });
    return popped;
}

void UINavigationController::transitionEnded() {
    // Of overlapping moves only the last to end cleans up; a view not loaded has nothing to clean.
    if (--runningTransitions_ > 0 || !isViewLoaded()) {
        return;
    }
    const auto& root = viewIfLoaded();
    auto top = topViewController();
    // std::exchange takes the queued list and leaves leaving_ empty in one step.
    for (const auto& controller : std::exchange(leaving_, {})) {
        const auto& view = controller->viewIfLoaded();
        // A controller that is top again, such as one popped and then pushed back, keeps its view,
        // and views already moved elsewhere are left alone.
        if (controller != top && view && view->superview() == root) {
            view->removeFromSuperview();
        }
    }
    if (top) {
        // Resets the top view's frame, which a slide may have left offset.
        UIView::performWithoutAnimation([&] { top->view()->setFrame(root->bounds()); });
    }
}
