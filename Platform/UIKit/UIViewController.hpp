#pragma once

#include <Foundation/Bundle.hpp>
#include <Support/DemangledName.hpp>
#include <Support/PassKey.hpp>
#include <UIKit/NSCoder.hpp>
#include <UIKit/UIResponder.hpp>
#include <UIKit/UIView.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

class UINavigationController;
namespace detail {
class AppearanceChange;
}

// How a presented controller covers the screen. Raw values as on the platform; the
// page and form sheets do not exist here, so full screen is the default.
enum class UIModalPresentationStyle {
    // The presented view covers the window; the presenting controller disappears.
    fullScreen = 0,
    // The presented view lies over the presenting one, which stays on screen and gets no
    // appearance calls (alerts are presented this way).
    overFullScreen = 5,
};

// How an animated presentation or dismissal moves the presented view.
enum class UIModalTransitionStyle {
    // Slides up from the bottom edge, and back down on dismissal.
    coverVertical = 0,
    // Fades in, and out on dismissal.
    crossDissolve = 2,
};

// Manages one screenful of content: its root view, the appearance calls, child
// controllers and modal presentation.
//
// Controllers are reference types made by `make`, `makeWithNibName` or `makeWithCoder`,
// which construct the object (so a subclass's own fields exist first) and then run the
// two-phase initialiser, as for views (see UIView): the plain initialiser is
// `initWithNibName` with no nib and no bundle; the decoding one yields no controller
// when the coder cannot decode. Nothing is ever loaded from a nib or an archive.
//
//     class Screen : public UIViewController {
//     protected:
//         void viewDidLoad() override { UIViewController::viewDidLoad(); ... }
//     };
//     auto screen = UIViewController::make<Screen>();
//
// The root view is made on the first read of `view()` by `loadView` (a plain view with
// the screen's bounds that follows its superview's size), then `viewDidLoad` runs.
//
// Appearance: `viewWillAppear` / `viewWillDisappear` run inside the call that starts a
// change (a window's root controller being set, a presentation, a dismissal, a push, a
// pop), `viewDidAppear` / `viewDidDisappear` once it has ended, on the main loop (after
// `transitionDuration` when animated, on a later turn when not), never inside the
// call. In each phase the controller that goes away hears first. A container passes its
// own calls on to the children whose views are in its view, after its own.
//
// Responder chain: the root view's next responder is its controller; the controller's
// is the root view's superview, else its parent, else the controller that presented it.
//
// Main thread only.
class UIViewController : public UIResponder {
public:
    // How long an animated transition takes (presentation, dismissal, push, pop), in
    // seconds of the main run loop's clock.
    static constexpr double transitionDuration = 0.35;

    // The plain initialiser (no nib); extra arguments go to T's constructor.
    template <class T = UIViewController, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        auto controller = construct<T>(std::forward<Args>(args)...);
        static_cast<UIViewController&>(*controller).initWithNibName(std::nullopt, nullptr);
        return controller;
    }
    // Keeps the nib name and bundle; loads nothing from them.
    template <class T = UIViewController, class... Args>
    static std::shared_ptr<T> makeWithNibName(std::optional<std::string> nibName,
                                              std::shared_ptr<Bundle> bundle, Args&&... args) {
        auto controller = construct<T>(std::forward<Args>(args)...);
        static_cast<UIViewController&>(*controller).initWithNibName(nibName, bundle);
        return controller;
    }
    // The decoding initialiser; none when decoding fails.
    template <class T = UIViewController, class... Args>
    static std::shared_ptr<T> makeWithCoder(NSCoder& coder, Args&&... args) {
        auto controller = construct<T>(std::forward<Args>(args)...);
        if (!static_cast<UIViewController&>(*controller).initWithCoder(coder)) {
            return nullptr;
        }
        return controller;
    }

    ~UIViewController() override;

    // The dynamic type's name ("UIViewController", "UINavigationController").
    const std::string& className() const { return typeName_; }
    // "<UINavigationController: 0x...>", as the warnings print it.
    std::string description() const;

    const std::optional<std::string>& nibName() const { return nibName_; }
    const std::shared_ptr<Bundle>& nibBundle() const { return nibBundle_; }

    // The root view, loaded on first use (`loadView`, then `viewDidLoad`).
    const std::shared_ptr<UIView>& view();
    // The root view if it is loaded; none otherwise (and nothing is loaded).
    const std::shared_ptr<UIView>& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    // Replaces the root view; `loadView` overrides set theirs here.
    void setView(const std::shared_ptr<UIView>& view);

    // Makes the root view. The default is a plain view with the screen's bounds and a
    // flexible width and height. Overrides set their view with `setView` and do not
    // call the base. Never call it directly: `view()` does.
    virtual void loadView();
    // Runs once, right after the root view was made.
    virtual void viewDidLoad() {}

    // The appearance calls, with whether the change animates. The base does nothing.
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }

    // Starts an appearance change: `viewWillAppear` (or `viewWillDisappear`), then the
    // same for the children whose views are in this view. Nothing happens when the
    // controller already appears (disappears) or is on its way there.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    // Ends the change begun last: `viewDidAppear` (or `viewDidDisappear`), then the
    // children's; nothing when no change is under way.
    void endAppearanceTransition();
    // How many changes have begun, so that a transition ends only the change it began.
    std::uint64_t appearanceChanges(detail::PassKey<detail::AppearanceChange>) const {
        return appearanceChanges_;
    }

    // Containment.
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    // Adds `child` (taking it from a former parent) after calling its
    // `willMoveToParentViewController(this)`. The container adds the child's view and
    // calls `didMoveToParentViewController` itself.
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Leaves the parent, then calls `didMoveToParentViewController(nullptr)`. The
    // container calls `willMoveToParentViewController(nullptr)` first and removes the
    // view itself.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {
        (void)parent;
    }
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) {
        (void)parent;
    }
    // The nearest navigation controller among the parents, or none.
    std::shared_ptr<UINavigationController> navigationController() const;

    // Presentation.
    UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { presentationStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle_ = style; }

    // Presents `controller` over the window this controller is in. The presentation
    // starts from the topmost parent of this controller, which becomes the
    // `presentingViewController`; the presented view covers the window above what is
    // there. The completion runs after the "did" appearance calls, when the transition
    // has ended; `controller` stays alive until then. Nothing is presented, with a
    // warning on stderr, when the presenting controller already presents one (a second
    // tap), is in no window, or `controller` is already shown somewhere.
    void present(const std::shared_ptr<UIViewController>& controller, bool animated,
                 std::function<void()> completion = {});
    // Dismisses what this controller (or its topmost parent) presents, with everything
    // presented above it; when it presents nothing, dismisses the controller itself if
    // it was presented. When there is nothing to dismiss (a window's root controller,
    // say), nothing changes and the completion still runs, on a later turn: callers
    // hand results over in it. A dismissal asked for while a presentation or dismissal
    // of the same presenting controller is under way waits until that has ended.
    void dismiss(bool animated, std::function<void()> completion = {});
    // What this controller, or else its nearest parent, presents.
    std::shared_ptr<UIViewController> presentedViewController() const;
    // Who presented this controller, or else its nearest presented parent.
    std::shared_ptr<UIViewController> presentingViewController() const;

    std::shared_ptr<UIResponder> nextResponder() const override;

protected:
    UIViewController() = default;
    // The plain and the nib initialiser. Overrides call the base first.
    virtual void initWithNibName(const std::optional<std::string>& nibName,
                                 const std::shared_ptr<Bundle>& bundle);
    // The decoding initialiser: false when the coder cannot decode (no controller
    // results). Overrides call the base first and do their set-up only when it returned
    // true.
    virtual bool initWithCoder(NSCoder& coder);

    // Where the controller stands between appearing and disappearing.
    enum class AppearanceState { disappeared, appearing, appeared, disappearing };
    AppearanceState appearanceState() const { return appearance_; }

private:
    template <class T, class... Args> static std::shared_ptr<T> construct(Args&&... args) {
        // Lets the factory reach protected constructors of subclasses.
        struct Made final : T {
            explicit Made(Args&&... a) : T(std::forward<Args>(a)...) {}
        };
        std::shared_ptr<T> controller = std::make_shared<Made>(std::forward<Args>(args)...);
        static_cast<UIViewController&>(*controller).typeName_ = detail::demangledName(typeid(T).name());
        return controller;
    }

    // The topmost parent (this controller when it has none).
    std::shared_ptr<UIViewController> rootOfContainment();
    // The children whose views lie in this controller's view.
    std::vector<std::shared_ptr<UIViewController>> childrenOnScreen() const;
    void dismissPresented(bool animated, std::function<void()> completion);
    // A presentation or dismissal from this controller has ended: runs what waited.
    void transitionEnded();

    std::string typeName_;
    std::optional<std::string> nibName_;
    std::shared_ptr<Bundle> nibBundle_;
    std::shared_ptr<UIView> view_;
    bool loadingView_ = false;

    AppearanceState appearance_ = AppearanceState::disappeared;
    bool appearanceAnimated_ = false;
    std::uint64_t appearanceChanges_ = 0;

    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;

    UIModalPresentationStyle presentationStyle_ = UIModalPresentationStyle::fullScreen;
    UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::coverVertical;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    // As the presenting controller: a transition is under way; dismissals wait for it.
    bool transitioning_ = false;
    std::vector<std::function<void()>> afterTransition_;
};

using UIViewControllerRef = std::shared_ptr<UIViewController>;
