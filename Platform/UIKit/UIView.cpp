#include <UIKit/UIView.hpp>

#include <UIKit/Animation/AnimationCenter.hpp>
#include <UIKit/Layout/LayoutSystem.hpp>
#include <UIKit/Rendering/ViewDrawing.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UIWindow.hpp>

#include <algorithm>
#include <cstdio>
#include <cxxabi.h>
#include <typeinfo>

namespace {
CGRect untransformedFrame(const CALayer& layer) {
    CGSize size = layer.bounds().standardized().size;
    CGPoint anchor = layer.anchorPoint();
    return {layer.position().x - anchor.x * size.width, layer.position().y - anchor.y * size.height,
            size.width, size.height};
}

CGAffineTransform inverted(const CGAffineTransform& t) {
    CGFloat det = t.a * t.d - t.b * t.c;
    if (det == 0) {
        return t;
    }
    return {t.d / det,
            -t.b / det,
            -t.c / det,
            t.a / det,
            (t.c * t.ty - t.d * t.tx) / det,
            (t.b * t.tx - t.a * t.ty) / det};
}

// A point in `view`'s coordinates to its superview's, and back.
CGPoint toSuperview(const UIView& view, CGPoint p) {
    const CALayer& layer = *view.layer();
    CGRect b = layer.bounds();
    CGPoint local{p.x - b.origin.x - layer.anchorPoint().x * b.size.width,
                  p.y - b.origin.y - layer.anchorPoint().y * b.size.height};
    CGPoint t = layer.affineTransform().apply(local);
    return {t.x + layer.position().x, t.y + layer.position().y};
}

CGPoint fromSuperview(const UIView& view, CGPoint p) {
    const CALayer& layer = *view.layer();
    CGRect b = layer.bounds();
    CGPoint local =
        inverted(layer.affineTransform()).apply({p.x - layer.position().x, p.y - layer.position().y});
    return {local.x + b.origin.x + layer.anchorPoint().x * b.size.width,
            local.y + b.origin.y + layer.anchorPoint().y * b.size.height};
}
} // namespace

UIView::UIView() : layer_(CALayer::make()) {
    layer_->setDelegate(this);
    // Views that draw are drawn when first displayed.
    layer_->setNeedsDisplay();
}

UIView::~UIView() {
    if (layer_->delegate() == this) {
        layer_->setDelegate(nullptr);
    }
}

void UIView::initWithFrame(const CGRect& frame) {
    setFrame(frame);
}

bool UIView::initWithCoder(NSCoder& coder) {
    if (!coder.decodes()) {
        return false;
    }
    setFrame(coder.archivedFrame());
    return true;
}

std::string UIView::demangledName(const char* mangled) {
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string result = (status == 0 && name) ? name : mangled;
    std::free(name);
    return result;
}

std::string UIView::className() const {
    return typeName_.empty() ? demangledName(typeid(*this).name()) : typeName_;
}

std::string UIView::description() const {
    char buffer[160];
    CGRect f = frame();
    std::snprintf(buffer, sizeof buffer, ": %p; frame = (%g %g; %g %g)>", static_cast<const void*>(this),
                  f.origin.x, f.origin.y, f.size.width, f.size.height);
    return "<" + className() + buffer;
}

void UIView::report(detail::AnimatableProperty property, const detail::AnimatableValue& from,
                    const detail::AnimatableValue& to) {
    // During construction nothing can animate yet.
    auto self = weak_from_this().lock();
    if (!self) {
        return;
    }
    detail::AnimationCenter::shared().recordChange(self, property, from, to);
}

// ---------------------------------------------------------------------------------
// Geometry

void UIView::setFrame(const CGRect& frame) {
    CGRect r = frame.standardized();
    applyGeometry({r.midX(), r.midY()}, r.size, false);
}

void UIView::setCenter(const CGPoint& center) {
    applyGeometry(center, bounds().size, false);
}

void UIView::setBounds(const CGRect& bounds) {
    CGRect oldFrame = untransformedFrame(*layer_);
    CGSize oldSize = layer_->bounds().size;
    layer_->setBounds(bounds);
    report(detail::AnimatableProperty::frame, oldFrame, untransformedFrame(*layer_));
    if (!(oldSize == layer_->bounds().size)) {
        sizeChanged(oldSize);
        if (translatesAutoresizingMask_ || superview_.expired()) {
            geometryOfTreeChanged();
        }
    }
}

void UIView::applyGeometry(const CGPoint& center, const CGSize& size, bool fromLayout) {
    CGRect oldFrame = untransformedFrame(*layer_);
    CGSize oldSize = layer_->bounds().size;
    layer_->setPosition(center);
    layer_->setBounds({layer_->bounds().origin, size});
    CGRect newFrame = untransformedFrame(*layer_);
    // A layout pass that leaves a frame as it was animates nothing.
    if (!fromLayout || !(oldFrame == newFrame)) {
        report(detail::AnimatableProperty::frame, oldFrame, newFrame);
    }
    if (!(oldSize == size)) {
        sizeChanged(oldSize);
    }
    if (!fromLayout && (translatesAutoresizingMask_ || superview_.expired()) && !(oldFrame == newFrame)) {
        geometryOfTreeChanged();
    }
}

void UIView::sizeChanged(const CGSize& oldSize) {
    autoresizeSubviews(oldSize);
    setNeedsLayout();
    if (contentMode_ == UIViewContentMode::redraw) {
        setNeedsDisplay();
    }
}

void UIView::autoresizeSubviews(const CGSize& oldSize) {
    CGSize newSize = bounds().size;
    // The change on one axis is shared by the flexible parts (margin before, size,
    // margin after) in proportion to their lengths, or equally when all are zero.
    auto distribute = [](CGFloat delta, CGFloat before, CGFloat length, CGFloat after, bool flexBefore,
                         bool flexLength, bool flexAfter, CGFloat& outBefore, CGFloat& outLength) {
        CGFloat parts[3] = {flexBefore ? before : 0, flexLength ? length : 0, flexAfter ? after : 0};
        bool flex[3] = {flexBefore, flexLength, flexAfter};
        int count = int(flexBefore) + int(flexLength) + int(flexAfter);
        CGFloat sum = parts[0] + parts[1] + parts[2];
        CGFloat share[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (flex[i]) {
                share[i] = sum > 0 ? delta * parts[i] / sum : delta / count;
            }
        }
        outBefore = before + share[0];
        outLength = length + share[1];
    };
    for (const auto& sub : subviews_) {
        unsigned mask = sub->autoresizingMask_;
        if (mask == UIViewAutoresizingNone || !sub->translatesAutoresizingMask_) {
            continue;
        }
        CGRect f = untransformedFrame(*sub->layer_);
        CGFloat x = f.origin.x, w = f.size.width, y = f.origin.y, h = f.size.height;
        CGFloat dx = newSize.width - oldSize.width, dy = newSize.height - oldSize.height;
        if (dx != 0 && (mask & (UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                                UIViewAutoresizingFlexibleRightMargin))) {
            distribute(dx, f.origin.x, f.size.width, oldSize.width - f.maxX(),
                       mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
                       mask & UIViewAutoresizingFlexibleRightMargin, x, w);
        }
        if (dy != 0 && (mask & (UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight |
                                UIViewAutoresizingFlexibleBottomMargin))) {
            distribute(dy, f.origin.y, f.size.height, oldSize.height - f.maxY(),
                       mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
                       mask & UIViewAutoresizingFlexibleBottomMargin, y, h);
        }
        sub->setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
    }
}

void UIView::setTransform(const CGAffineTransform& transform) {
    CGAffineTransform old = layer_->affineTransform();
    layer_->setAffineTransform(transform);
    report(detail::AnimatableProperty::transform, old, transform);
}

// ---------------------------------------------------------------------------------
// Appearance

void UIView::setAlpha(CGFloat alpha) {
    CGFloat old = alpha_;
    alpha_ = alpha;
    layer_->setOpacity(float(std::clamp(alpha, 0.0, 1.0)));
    report(detail::AnimatableProperty::alpha, old, alpha);
}

std::shared_ptr<UIColor> UIView::backgroundColor() const {
    const auto& layerColor = layer_->backgroundColor();
    if (!layerColor) {
        return nullptr;
    }
    if (backgroundColor_ && backgroundColor_->CGColor() == *layerColor) {
        return backgroundColor_;
    }
    return UIColor::colorWithCGColor(*layerColor);
}

void UIView::setBackgroundColor(const std::shared_ptr<UIColor>& color) {
    auto old = backgroundColor();
    backgroundColor_ = color;
    layer_->setBackgroundColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
    report(detail::AnimatableProperty::backgroundColor, old, color);
}

std::shared_ptr<UIColor> UIView::tintColor() const {
    for (const UIView* v = this; v; v = v->superview_.lock().get()) {
        if (v->tintColor_) {
            return v->tintColor_;
        }
    }
    return UIColor::systemBlueColor();
}

void UIView::setTintColor(const std::shared_ptr<UIColor>& color) {
    tintColor_ = color;
    notifyTintChange();
}

void UIView::notifyTintChange() {
    tintColorDidChange();
    for (const auto& sub : subviews()) {
        if (!sub->tintColor_) {
            sub->notifyTintChange();
        }
    }
}

CGFloat UIView::presentationAlpha() const {
    if (auto value =
            detail::AnimationCenter::shared().presentationValue(this, detail::AnimatableProperty::alpha)) {
        if (auto* alpha = std::get_if<double>(&*value)) {
            return *alpha;
        }
    }
    return alpha_;
}

// ---------------------------------------------------------------------------------
// Hierarchy

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    insertSubview(view, subviews_.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    if (!view || view.get() == this || isDescendantOfView(view.get())) {
        return;
    }
    attachSubview(view, index);
}

void UIView::attachSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    auto oldWindow = view->window();
    bool sameParent = view->superview_.lock().get() == this;
    if (sameParent) {
        // Re-adding moves the view within its siblings; its constraints stay.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t oldIndex = std::size_t(it - subviews_.begin());
        subviews_.erase(it);
        if (index > oldIndex) {
            --index;
        }
    } else {
        view->detachFromSuperview();
    }
    index = std::min(index, subviews_.size());
    // The layer goes just below the layer of the sibling that will follow it, or on top.
    if (index < subviews_.size()) {
        const auto& next = subviews_[index]->layer_;
        const auto& list = layer_->sublayerList();
        auto pos = std::find(list.begin(), list.end(), next);
        layer_->insertSublayer(view->layer_, std::size_t(pos - list.begin()));
    } else {
        layer_->addSublayer(view->layer_);
    }
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    if (sameParent) {
        return;
    }
    view->superview_ = std::static_pointer_cast<UIView>(shared_from_this());
    // The subtree's own layout merges into this tree's.
    view->layoutSystem_.reset();
    layoutSystem().setStructureDirty();
    setNeedsLayout();
    view->setNeedsLayout();
    view->didMoveToSuperview();
    if (view->window() != oldWindow) {
        view->notifyMovedToWindow();
    }
    if (!view->tintColor_) {
        view->notifyTintChange();
    }
}

void UIView::detachFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) {
        return;
    }
    // Constraints that tie this subtree to the rest of the tree go with the removal.
    for (UIView* ancestor = parent.get(); ancestor; ancestor = ancestor->superview_.lock().get()) {
        auto installed = ancestor->constraints_;
        for (const auto& c : installed) {
            auto a = detail::LayoutSystem::viewOfItem(c->firstItem());
            auto b = detail::LayoutSystem::viewOfItem(c->secondItem());
            if ((a && a->isDescendantOfView(this)) || (b && b->isDescendantOfView(this))) {
                c->setActive(false);
            }
        }
    }
    parent->layoutSystem().setStructureDirty();
    auto& list = parent->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; }),
               list.end());
    layer_->removeFromSuperlayer();
    superview_.reset();
    parent->setNeedsLayout();
}

void UIView::removeFromSuperview() {
    if (superview_.expired()) {
        return;
    }
    // The superview may hold the only reference.
    auto self = shared_from_this();
    auto oldWindow = window();
    detachFromSuperview();
    layoutSystem().setStructureDirty();
    didMoveToSuperview();
    if (oldWindow) {
        notifyMovedToWindow();
    }
}

void UIView::notifyMovedToWindow() {
    didMoveToWindow();
    for (const auto& sub : subviews()) {
        sub->notifyMovedToWindow();
    }
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    if (!view || view->superview_.lock().get() != this) {
        return;
    }
    attachSubview(view, subviews_.size());
    // Above every sublayer, also layers that belong to no view.
    layer_->addSublayer(view->layer_);
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    if (!view || view->superview_.lock().get() != this) {
        return;
    }
    attachSubview(view, 0);
}

bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v; v = v->superview_.lock().get()) {
        if (v == view) {
            return true;
        }
    }
    return false;
}

UIView* UIView::rootView() {
    UIView* v = this;
    while (auto parent = v->superview_.lock()) {
        v = parent.get();
    }
    return v;
}

std::shared_ptr<UIWindow> UIView::window() const {
    const UIView* v = this;
    while (auto parent = v->superview_.lock()) {
        v = parent.get();
    }
    auto* window = dynamic_cast<const UIWindow*>(v);
    if (!window) {
        return nullptr;
    }
    return std::const_pointer_cast<UIWindow>(
        std::static_pointer_cast<const UIWindow>(window->shared_from_this()));
}

// ---------------------------------------------------------------------------------
// Coordinates

CGPoint UIView::convertPointToView(const CGPoint& point, const UIView* view) const {
    CGPoint p = point;
    for (const UIView* v = this; v && v != view; v = v->superview_.lock().get()) {
        if (v->superview_.expired()) {
            break;
        }
        p = toSuperview(*v, p);
    }
    if (!view || isDescendantOfView(view)) {
        return p;
    }
    return view->convertPointFromView(p, nullptr);
}

CGPoint UIView::convertPointFromView(const CGPoint& point, const UIView* view) const {
    CGPoint p = view ? view->convertPointToView(point, nullptr) : point;
    std::vector<const UIView*> chain;
    for (const UIView* v = this; v && !v->superview_.expired(); v = v->superview_.lock().get()) {
        chain.push_back(v);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = fromSuperview(**it, p);
    }
    return p;
}

CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
    CGRect r = rect.standardized();
    CGPoint corners[4] = {
        {r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
    CGFloat x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (CGPoint c : corners) {
        CGPoint p = convertPointToView(c, view);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---------------------------------------------------------------------------------
// Layout

detail::LayoutSystem& UIView::layoutSystem() {
    UIView* root = rootView();
    if (!root->layoutSystem_) {
        root->layoutSystem_ = std::make_shared<detail::LayoutSystem>(*root);
    }
    return *root->layoutSystem_;
}

void UIView::geometryOfTreeChanged() {
    UIView* root = rootView();
    if (root->layoutSystem_) {
        root->layoutSystem_->frameChanged(*this);
    }
}

void UIView::layoutIfNeeded() {
    // Layout starts at the topmost ancestor that needs it, as on the platform.
    for (int round = 0; round < 4; ++round) {
        detail::LayoutSystem& system = layoutSystem();
        system.updateIfNeeded();
        UIView* start = this;
        for (UIView* a = superview_.lock().get(); a; a = a->superview_.lock().get()) {
            if (a->needsLayout_) {
                start = a;
            }
        }
        start->layoutSubtree();
        // A layoutSubviews may have changed constraints; settle them in another round.
        if (!layoutSystem().needsUpdate()) {
            break;
        }
    }
}

void UIView::layoutSubtree() {
    if (needsLayout_) {
        needsLayout_ = false;
        ++layoutPassCount_;
        layoutSubviews();
    }
    for (const auto& sub : subviews()) {
        sub->layoutSubtree();
    }
}

void UIView::layoutSubviews() {
    detail::LayoutSystem& system = layoutSystem();
    for (const auto& sub : subviews()) {
        if (sub->translatesAutoresizingMask_) {
            continue;
        }
        if (auto f = system.layoutFrame(*sub)) {
            sub->applyGeometry({f->midX(), f->midY()}, f->size, true);
        }
    }
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    if (translates == translatesAutoresizingMask_) {
        return;
    }
    translatesAutoresizingMask_ = translates;
    layoutSystem().setStructureDirty();
}

CGSize UIView::intrinsicContentSizeForWidth(CGFloat) const {
    return intrinsicContentSize();
}

void UIView::invalidateIntrinsicContentSize() {
    layoutSystem().intrinsicSizeChanged(*this);
    if (auto parent = superview()) {
        parent->setNeedsLayout();
    }
}

UILayoutPriority UIView::contentHuggingPriority(UILayoutConstraintAxis axis) const {
    return hugging_[int(axis)];
}

void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    hugging_[int(axis)] = priority;
    layoutSystem().setDirty();
}

UILayoutPriority UIView::contentCompressionResistancePriority(UILayoutConstraintAxis axis) const {
    return compression_[int(axis)];
}

void UIView::setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    compression_[int(axis)] = priority;
    layoutSystem().setDirty();
}

void UIView::safeAreaInsetsChanged(detail::PassKey<UIWindow>) {
    layoutSystem().setDirty();
    setNeedsLayout();
}

UIEdgeInsets UIView::safeAreaInsets() const {
    auto parent = superview();
    if (!parent) {
        return {};
    }
    CGRect safe = UIEdgeInsetsInsetRect(parent->bounds(), parent->safeAreaInsets());
    CGRect f = frame();
    auto clampTo = [](CGFloat v, CGFloat limit) { return std::clamp(v, 0.0, std::max(0.0, limit)); };
    return {clampTo(safe.minY() - f.minY(), f.height()), clampTo(safe.minX() - f.minX(), f.width()),
            clampTo(f.maxY() - safe.maxY(), f.height()), clampTo(f.maxX() - safe.maxX(), f.width())};
}

const std::shared_ptr<UILayoutGuide>& UIView::safeAreaLayoutGuide() {
    if (!safeAreaGuide_) {
        safeAreaGuide_ =
            UILayoutGuide::makeSafeArea({}, std::static_pointer_cast<UIView>(shared_from_this()));
    }
    return safeAreaGuide_;
}

// ---------------------------------------------------------------------------------
// Drawing and touches

void UIView::draw(const CGRect&) {
    // The renderer installs the drawing it records before it calls `draw`.
    if (drawing_) {
        drawing_->drawsNothing = true;
    }
}

std::shared_ptr<UIView> UIView::hitTest(const CGPoint& point) {
    if (isHidden() || !userInteractionEnabled_ || presentationAlpha() < 0.01) {
        return nullptr;
    }
    if (!pointInside(point)) {
        return nullptr;
    }
    auto list = subviews_;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (auto hit = (*it)->hitTest(fromSuperview(**it, point))) {
            return hit;
        }
    }
    return std::static_pointer_cast<UIView>(shared_from_this());
}

bool UIView::pointInside(const CGPoint& point) const {
    return bounds().contains(point);
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    if (auto controller = viewController_.lock()) {
        return controller;
    }
    return superview_.lock();
}
