/*
 * Implements modal presentation and dismissal through the presented_ and presenting_ links between
 * the top of a containment tree and the controller it presents. Both directions start the
 * appearance changes and the animation at once, and defer the did-calls, the completion and
 * transitionEnded to afterTransition. While a presenter's transitioning_ is set, dismissals queue
 * in afterTransition_, which transitionEnded runs in order.
 */
#include <UIKit/UIViewController.hpp>

#include <Dispatch/RunLoop.hpp>
#include <UIKit/Presentation/Transition.hpp>
#include <UIKit/UIWindow.hpp>

#include <cstdio>

namespace {
// Only full screen hides the presenter, so only then does the presenter get disappear and reappear
// calls.
bool coversPresenter(const UIViewController& presented) {
    return presented.modalPresentationStyle() == UIModalPresentationStyle::fullScreen;
}

// Where a presented view starts (and a dismissed one ends) in `bounds`.
CGRect offscreenFrame(const CGRect& bounds) {
    // Same size, moved down by one height: bounds (0,0,320,480) give (0,480,320,480), just below
    // the bottom edge.
    return {bounds.origin.x, bounds.origin.y + bounds.size.height, bounds.size.width, bounds.size.height};
}

void animateIn(UIViewController& presented, const CGRect& bounds, bool animated) {
    UIView& view = *presented.view();
    // The fade starts from the final frame set without animation; the slide first resets alpha to
    // 1 in case an earlier fade left it lower.
    if (presented.modalTransitionStyle() == UIModalTransitionStyle::crossDissolve) {
        UIView::performWithoutAnimation([&] { view.setFrame(bounds); });
        detail::fadeView(view, 0, 1, animated);
    } else {
        UIView::performWithoutAnimation([&] { view.setAlpha(1); });
        detail::moveView(view, offscreenFrame(bounds), bounds, animated);
    }
}

void animateOut(UIViewController& presented, bool animated) {
    UIView& view = *presented.view();
    if (!animated) {
        return; // it leaves the window when the dismissal ends
    }
    if (presented.modalTransitionStyle() == UIModalTransitionStyle::crossDissolve) {
        detail::fadeView(view, view.alpha(), 0, true);
    } else {
        // The slide leaves from the current frame, not the window bounds, so a moved or resized
        // view goes out from where it is.
        CGRect frame = view.frame();
        detail::moveView(view, frame, offscreenFrame(frame), true);
    }
}
} // namespace

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    // Walks up parent_ links, so a child inside a presenting container reports what the container
    // presents.
    for (const UIViewController* c = this; c; c = c->parent_.lock().get()) {
        if (c->presented_) {
            return c->presented_;
        }
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    for (const UIViewController* c = this; c; c = c->parent_.lock().get()) {
        if (auto presenting = c->presenting_.lock()) {
            return presenting;
        }
    }
    return nullptr;
}

void UIViewController::present(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion) {
    if (!controller) {
        return;
    }
    // Presentation always hangs off the top of the containment tree, so presented_ is set on the
    // root, not on the child that asked.
    auto presenter = rootOfContainment();
    bool shown = controller->view_ && controller->view_->window();
    // Refuses a controller that is the presenter itself, is in a window, has a parent, or already
    // takes part in a presentation on either side.
    if (controller == presenter || shown || controller->parentViewController() ||
        !controller->presenting_.expired() || controller->presented_) {
        std::fprintf(stderr, "Warning: Application tried to present %s, which is already shown, on %s.\n",
                     controller->description().c_str(), presenter->description().c_str());
        return;
    }
    auto window = presenter->view_ ? presenter->view_->window() : nullptr;
    if (!window) {
        std::fprintf(stderr,
                     "Warning: Attempt to present %s on %s whose view is not in the window hierarchy!\n",
                     controller->description().c_str(), presenter->description().c_str());
        return;
    }
    if (presenter->presented_) {
        std::fprintf(stderr, "Warning: Attempt to present %s on %s which is already presenting %s.\n",
                     controller->description().c_str(), presenter->description().c_str(),
                     presenter->presented_->description().c_str());
        return;
    }

    // The links are set before the appearance changes are made, and transitioning_ makes
    // dismissals asked for meanwhile wait.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    presenter->transitioning_ = true;
    bool covers = coversPresenter(*controller);
    const auto& view = controller->view();
    CGRect bounds = window->bounds();
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    detail::AppearanceChange presenterLeaving;
    // The leaving presenter's change is made before the coming one, so the controller that goes
    // away hears first; over full screen it stays empty.
    if (covers) {
        presenterLeaving = detail::AppearanceChange(presenter, false, animated);
    }
    detail::AppearanceChange coming(controller, true, animated);
    window->addSubview(view);
    animateIn(*controller, bounds, animated);

    detail::afterTransition(
        animated, [presenter, controller, presenterLeaving, coming, completion = std::move(completion)] {
            presenterLeaving.end();
            coming.end();
            if (completion) {
                completion();
            }
            presenter->transitionEnded();
        });
}

void UIViewController::dismiss(bool animated, std::function<void()> completion) {
    auto root = rootOfContainment();
    std::shared_ptr<UIViewController> presenter = root;
    // When the root presents nothing it may itself be the presented one, and its presenter
    // dismisses it.
    if (!root->presented_) {
        presenter = root->presenting_.lock();
    }
    if (!presenter) {
        // Nothing to dismiss; the completion still runs, as callers hand results over in it.
        if (completion) {
            RunLoop::main().post(std::move(completion));
        }
        return;
    }
    presenter->dismissPresented(animated, std::move(completion));
}

void UIViewController::dismissPresented(bool animated, std::function<void()> completion) {
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    if (transitioning_) {
        // What is presented now is what the caller means, even if it is on its way out.
        std::weak_ptr<UIViewController> target = presented_;
        // The target check makes a dismissal meant for a controller that has since gone only run
        // its completion.
        afterTransition_.push_back([self, target, animated, completion = std::move(completion)]() mutable {
            if (self->presented_ && self->presented_ == target.lock()) {
                self->dismissPresented(animated, std::move(completion));
            } else if (completion) {
                completion();
            }
        });
        return;
    }
    auto dismissed = presented_;
    if (!dismissed) {
        if (completion) {
            RunLoop::main().post(std::move(completion));
        }
        return;
    }
    transitioning_ = true;
    // What the dismissed controller presents goes with it, the topmost first.
    std::vector<std::shared_ptr<UIViewController>> leaving;
    // Each step prepends, so for A presenting B presenting C the vector is C, B, A: the topmost
    // disappears first.
    for (auto c = dismissed; c; c = c->presented_) {
        leaving.insert(leaving.begin(), c);
    }
    std::vector<detail::AppearanceChange> disappearing;
    for (const auto& c : leaving) {
        disappearing.emplace_back(c, false, animated);
    }
    detail::AppearanceChange appearing;
    if (coversPresenter(*dismissed)) {
        appearing = detail::AppearanceChange(self, true, animated);
    }
    // Only the dismissed view moves out; those above it vanish at once.
    for (const auto& c : leaving) {
        if (c != dismissed && c->view_) {
            c->view_->removeFromSuperview();
        }
    }
    animateOut(*dismissed, animated);

    detail::afterTransition(
        animated, [self, dismissed, leaving, disappearing, appearing, completion = std::move(completion)] {
            if (const auto& view = dismissed->view_) {
                view->removeFromSuperview();
                // Ready to be presented again.
                UIView::performWithoutAnimation([&] { view->setAlpha(1); });
            }
            for (const auto& change : disappearing) {
                change.end();
            }
            appearing.end();
            // Unlinking waits until now, so during the animation presentedViewController still
            // reports the dismissed controller and a new presentation on this presenter is
            // refused.
            for (const auto& c : leaving) {
                if (auto presenting = c->presenting_.lock()) {
                    presenting->presented_.reset();
                }
                c->presenting_.reset();
            }
            if (completion) {
                completion();
            }
            self->transitionEnded();
        });
}

void UIViewController::transitionEnded() {
    transitioning_ = false;
    // The queue is taken out first, so a block that starts another dismissal, which may queue
    // again, does not disturb this loop.
    auto waiting = std::move(afterTransition_);
    afterTransition_.clear();
    for (auto& block : waiting) {
        block();
    }
}
