#pragma once

#include <CoreGraphics/CGContext.hpp>
#include <CoreGraphics/CGGeometry.hpp>
#include <Foundation/NSObject.hpp>
#include <QuartzCore/CALayer.hpp>
#include <Support/DemangledName.hpp>
#include <Support/PassKey.hpp>
#include <UIKit/Animation/AnimatableValue.hpp>
#include <UIKit/NSCoder.hpp>
#include <UIKit/NSLayoutAnchor.hpp>
#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UIEdgeInsets.hpp>
#include <UIKit/UIResponder.hpp>
#include <UIKit/UIViewAnimationOptions.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Renderer;
class UILayoutGuide;
class UIViewTestApi;
class UIWindow;

namespace detail {
class LayoutSystem;
class ViewDrawing;
} // namespace detail

// Raw values as on the platform.
enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1u << 0,
    UIViewAutoresizingFlexibleWidth = 1u << 1,
    UIViewAutoresizingFlexibleRightMargin = 1u << 2,
    UIViewAutoresizingFlexibleTopMargin = 1u << 3,
    UIViewAutoresizingFlexibleHeight = 1u << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

enum class UIViewContentMode {
    scaleToFill = 0,
    scaleAspectFit = 1,
    scaleAspectFill = 2,
    redraw = 3,
    center = 4,
};

enum class UILayoutConstraintAxis { horizontal = 0, vertical = 1 };

// "No intrinsic size" on an axis.
inline constexpr CGFloat UIViewNoIntrinsicMetric = -1;

// A rectangle on screen, backed by a layer; the building block of the interface.
//
// Views are reference types made by `make` (or `makeWithCoder`), which constructs the
// object and then runs the two-phase initialiser: the frame initialiser
// `initWithFrame(frame)` (the plain initialiser is the frame initialiser with the zero
// rectangle) or the decoding initialiser `initWithCoder(coder)`. A subclass builds its
// own fields in its constructor and does its set-up in an override of the initialiser,
// after calling the base's, so set-up runs whichever way the view is made.
//
//     class Panel : public UIView {
//     protected:
//         void initWithFrame(const CGRect& frame) override { UIView::initWithFrame(frame); setupUI(); }
//     };
//     auto panel = UIView::make<Panel>();
//
// Geometry follows the platform: `center` and `bounds` are the model, `frame` is the
// rectangle the view covers in its superview (derived through `transform`).
// The view's layer is `layer()`; its sublayers are the subviews' layers (in subview
// order) and any layers added directly.
//
// Animatable properties (alpha, background colour, frame/bounds/center, transform)
// report each change to the animation system (detail::AnimationCenter) after the model
// value changed, so inside an animation block the change animates, frames set by a
// layout pass included.
//
// Main thread only.
class UIView : public UIResponder, public CALayerDelegate {
public:
    // The frame initialiser with `frame`; extra arguments go to T's constructor.
    template <class T = UIView, class... Args>
    static std::shared_ptr<T> make(const CGRect& frame, Args&&... args) {
        auto view = construct<T>(std::forward<Args>(args)...);
        static_cast<UIView&>(*view).initWithFrame(frame);
        return view;
    }
    // The plain initialiser: the frame initialiser with the zero rectangle.
    template <class T = UIView> static std::shared_ptr<T> make() { return make<T>(CGRectZero); }
    // The decoding initialiser; none when decoding fails.
    template <class T = UIView, class... Args>
    static std::shared_ptr<T> makeWithCoder(NSCoder& coder, Args&&... args) {
        auto view = construct<T>(std::forward<Args>(args)...);
        if (!static_cast<UIView&>(*view).initWithCoder(coder)) {
            return nullptr;
        }
        return view;
    }

    ~UIView() override;

    // The dynamic type's name ("UIView", "FaceView"), for descriptions.
    std::string className() const;
    // "<FaceView: 0x...; frame = (0 0; 10 20)>"
    std::string description() const;

    // Geometry.
    CGRect frame() const { return layer_->frame(); }
    void setFrame(const CGRect& frame);
    CGRect bounds() const { return layer_->bounds(); }
    void setBounds(const CGRect& bounds);
    CGPoint center() const { return layer_->position(); }
    void setCenter(const CGPoint& center);
    CGAffineTransform transform() const { return layer_->affineTransform(); }
    void setTransform(const CGAffineTransform& transform);

    // Appearance.
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha);
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool hidden) { layer_->setHidden(hidden); }
    // None by default (transparent). Reads the layer's colour when that was set directly.
    std::shared_ptr<UIColor> backgroundColor() const;
    void setBackgroundColor(const std::shared_ptr<UIColor>& color);
    // The view's own tint, else its superview's, else the platform's blue.
    std::shared_ptr<UIColor> tintColor() const;
    void setTintColor(const std::shared_ptr<UIColor>& color);
    // Called on the view and every subview without a tint of its own when the tint it
    // shows changes.
    virtual void tintColorDidChange() {}
    // The same flag as the layer's masksToBounds.
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    UIViewContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
    const std::shared_ptr<CALayer>& layer() const { return layer_; }

    // Hierarchy.
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    // Ordered snapshot, back to front.
    std::vector<std::shared_ptr<UIView>> subviews() const { return subviews_; }
    // Appends `view` on top of the subviews, taking it from its old superview.
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    bool isDescendantOfView(const UIView* view) const;
    // The window the view is in, or none.
    std::shared_ptr<UIWindow> window() const;

    // Coordinates. A null view means the coordinates of the view tree's root (the
    // window's, for a view in a window).
    CGPoint convertPointToView(const CGPoint& point, const UIView* view) const;
    CGPoint convertPointFromView(const CGPoint& point, const UIView* view) const;
    CGRect convertRectToView(const CGRect& rect, const UIView* view) const;

    // Layout. A layout pass runs `layoutSubviews` on each view that needs layout, from
    // the top of the tree down; it runs only when something changed (constraints,
    // sizes, the view tree, an explicit `setNeedsLayout`) and always before drawing and
    // before touches are delivered.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Runs the pending layout of this view's tree now.
    void layoutIfNeeded();
    // Places the subviews that constraints place. Subclasses may override to follow
    // their bounds, calling the base first.
    virtual void layoutSubviews();

    // Default on: the view's frame and autoresizing mask place it. Turned off on every
    // view that constraints place.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

    // The size the view's content wants (UIViewNoIntrinsicMetric on an axis without
    // one). Enters layout as hugging and compression resistance.
    virtual CGSize intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}; }
    // The intrinsic size once layout has decided the width; content that wraps (text)
    // answers a height for that width. Defaults to `intrinsicContentSize()`.
    virtual CGSize intrinsicContentSizeForWidth(CGFloat width) const;
    void invalidateIntrinsicContentSize();
    UILayoutPriority contentHuggingPriority(UILayoutConstraintAxis axis) const;
    void setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis);
    UILayoutPriority contentCompressionResistancePriority(UILayoutConstraintAxis axis) const;
    void setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis);

    NSLayoutXAxisAnchor leadingAnchor() { return {weak_from_this(), NSLayoutAttribute::leading}; }
    NSLayoutXAxisAnchor trailingAnchor() { return {weak_from_this(), NSLayoutAttribute::trailing}; }
    NSLayoutXAxisAnchor leftAnchor() { return {weak_from_this(), NSLayoutAttribute::left}; }
    NSLayoutXAxisAnchor rightAnchor() { return {weak_from_this(), NSLayoutAttribute::right}; }
    NSLayoutYAxisAnchor topAnchor() { return {weak_from_this(), NSLayoutAttribute::top}; }
    NSLayoutYAxisAnchor bottomAnchor() { return {weak_from_this(), NSLayoutAttribute::bottom}; }
    NSLayoutXAxisAnchor centerXAnchor() { return {weak_from_this(), NSLayoutAttribute::centerX}; }
    NSLayoutYAxisAnchor centerYAnchor() { return {weak_from_this(), NSLayoutAttribute::centerY}; }
    NSLayoutDimension widthAnchor() { return {weak_from_this(), NSLayoutAttribute::width}; }
    NSLayoutDimension heightAnchor() { return {weak_from_this(), NSLayoutAttribute::height}; }

    // The part of the view not covered by the window's unsafe edges: a window's insets
    // are set by its host; a view's are the parts of it that lie outside its
    // superview's safe area (so a view inside its superview's safe area has none).
    virtual UIEdgeInsets safeAreaInsets() const;
    const std::shared_ptr<UILayoutGuide>& safeAreaLayoutGuide();
    // The active constraints installed on this view.
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints() const { return constraints_; }

    // Drawing. `draw` is called by the renderer with the current graphics context set
    // (UIGraphicsGetCurrentContext) and `rect` the whole bounds: when the view is first
    // displayed and on the first drawing pass after `setNeedsDisplay`. What it draws is
    // kept and composited until the next redraw. The base draws nothing and marks the
    // view as one that does not draw, so overrides do not call it.
    virtual void draw(const CGRect& rect);
    // Asks for a redraw on a later drawing pass; never draws synchronously.
    void setNeedsDisplay() { layer_->setNeedsDisplay(); }
    bool needsDisplay() const { return layer_->needsDisplay(); }

    // Touches. The deepest, front-most view under `point` (in this view's coordinates)
    // that takes touches: hidden views, views with interaction off, and views whose
    // on-screen alpha is below 0.01 are skipped with their subtrees; point-inside uses
    // the rectangular bounds.
    virtual std::shared_ptr<UIView> hitTest(const CGPoint& point);
    bool pointInside(const CGPoint& point) const;

    // The view controller whose root view this is, when set; else the superview.
    std::shared_ptr<UIResponder> nextResponder() const override;
    // Set by a view controller for its root view.
    void setViewController(const std::shared_ptr<UIResponder>& controller) { viewController_ = controller; }

    // View animations. The animation block runs at once, so model values are final when
    // the call returns; the completion runs on the main loop after delay + duration with
    // finished = true, or false when the animation was interrupted.
    // (Defined with the animation system in UIKit/Animation.)
    static void animate(double duration, double delay, UIViewAnimationOptions options,
                        std::function<void()> animations, std::function<void(bool)> completion = {});
    static void animate(double duration, std::function<void()> animations,
                        std::function<void(bool)> completion = {});
    static void animateKeyframes(double duration, double delay, UIViewKeyframeAnimationOptions options,
                                 std::function<void()> animations, std::function<void(bool)> completion = {});
    static void addKeyframe(double relativeStartTime, double relativeDuration,
                            std::function<void()> animations);
    static void transition(const std::shared_ptr<UIView>& view, double duration,
                           UIViewAnimationOptions options, std::function<void()> animations,
                           std::function<void(bool)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& actions);

    // Narrow access for the toolkit's own machinery: each member can be called only by
    // the type its key names.

    // The constraints installed on this view, which activation adds to and removes from.
    std::vector<std::shared_ptr<NSLayoutConstraint>>&
    installedConstraints(detail::PassKey<NSLayoutConstraint>) {
        return constraints_;
    }
    // The layout of this view's tree, which a constraint tells of its changes.
    detail::LayoutSystem& layoutSystem(detail::PassKey<NSLayoutConstraint>) { return layoutSystem(); }
    // The frame the layout last computed for this view (in its superview), kept across
    // rebuilds of the layout so that an unchanged result does not re-place the view.
    std::optional<CGRect>& layoutFrame(detail::PassKey<detail::LayoutSystem>) { return layoutFrame_; }
    const std::optional<CGRect>& layoutFrame(detail::PassKey<detail::LayoutSystem>) const {
        return layoutFrame_;
    }
    // The window's safe-area insets changed: the layout of its tree solves again.
    void safeAreaInsetsChanged(detail::PassKey<UIWindow>);
    // What the renderer keeps of this view's drawing; none before the first drawing pass.
    std::unique_ptr<detail::ViewDrawing>& drawing(detail::PassKey<Renderer>) { return drawing_; }

protected:
    UIView();
    // The frame initialiser. Overrides call the base first, then do their set-up.
    virtual void initWithFrame(const CGRect& frame);
    // The decoding initialiser: false when the coder cannot decode (no view results).
    // Overrides call the base first and do their set-up only when it returned true.
    virtual bool initWithCoder(NSCoder& coder);

    // On-screen alpha: the animation's presentation value while one runs, else alpha.
    CGFloat presentationAlpha() const;

    // Constructs a T without running an initialiser, for a subclass's own initialiser
    // that reaches a base class's initialiser directly (`view->UILabel::initWithFrame(...)`)
    // instead of its own override.
    template <class T, class... Args> static std::shared_ptr<T> allocate(Args&&... args) {
        return construct<T>(std::forward<Args>(args)...);
    }

private:
    friend class ::UIViewTestApi;

    template <class T, class... Args> static std::shared_ptr<T> construct(Args&&... args) {
        // Lets the factory reach protected constructors of subclasses.
        struct Made final : T {
            explicit Made(Args&&... a) : T(std::forward<Args>(a)...) {}
        };
        std::shared_ptr<T> view = std::make_shared<Made>(std::forward<Args>(args)...);
        static_cast<UIView&>(*view).typeName_ = detail::demangledName(typeid(T).name());
        return view;
    }

    // A point in this view's coordinates in its superview's, and back.
    CGPoint pointToSuperview(CGPoint point) const;
    CGPoint pointFromSuperview(CGPoint point) const;
    void report(detail::AnimatableProperty property, const detail::AnimatableValue& from,
                const detail::AnimatableValue& to);
    // Sets centre and bounds size together, as layout and setFrame do.
    void applyGeometry(const CGPoint& center, const CGSize& size, bool fromLayout);
    void sizeChanged(const CGSize& oldSize);
    void autoresizeSubviews(const CGSize& oldSize);
    void notifyTintChange();
    void attachSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    void detachFromSuperview();
    UIView* rootView();
    // The layout of this view's tree, created on first use at its root.
    detail::LayoutSystem& layoutSystem();
    void geometryOfTreeChanged();
    void layoutSubtree();

    std::shared_ptr<CALayer> layer_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIResponder> viewController_;
    std::string typeName_;

    CGFloat alpha_ = 1;
    std::shared_ptr<UIColor> backgroundColor_;
    std::shared_ptr<UIColor> tintColor_;
    bool userInteractionEnabled_ = true;
    UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    bool translatesAutoresizingMask_ = true;

    bool needsLayout_ = true;
    int layoutPassCount_ = 0; // times `layoutSubviews` ran, for tests
    UILayoutPriority hugging_[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
    UILayoutPriority compression_[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
    std::shared_ptr<UILayoutGuide> safeAreaGuide_;
    std::shared_ptr<detail::LayoutSystem> layoutSystem_; // only at the root of a tree
    // The frame layout last computed for this view (in its superview), kept across
    // rebuilds of the layout so that an unchanged result does not re-place the view.
    std::optional<CGRect> layoutFrame_;

    std::unique_ptr<detail::ViewDrawing> drawing_;
};

using UIViewRef = std::shared_ptr<UIView>;
