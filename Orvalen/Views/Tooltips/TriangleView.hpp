#pragma once

#include "Orvalen/Views/Tooltips/TooltipDirection.hpp"

#include <UIKit/UIColor.hpp>
#include <UIKit/UIView.hpp>

#include <memory>

// One filled triangle, a tooltip's arrow: its base along one edge of the bounds and its
// tip at the middle of the opposite edge, in `color`, pointing the way `direction`
// says. Nothing else is drawn; the background is left as the view's owner sets it.
//
// Made white and pointing down, placed by constraints (autoresizing-mask translation
// off). Every assignment of `direction`, also of the current value, asks for a redraw;
// a new `color` shows at the next redraw. Main thread only.
class TriangleView : public UIView {
public:
    // The plain initialiser.
    static std::shared_ptr<TriangleView> make() { return UIView::make<TriangleView>(); }

    const std::shared_ptr<UIColor>& color() const { return color_; }
    void setColor(const std::shared_ptr<UIColor>& color) { color_ = color; }
    TooltipDirection direction() const { return direction_; }
    void setDirection(TooltipDirection direction);

    // Fills the triangle into the current context; without one, draws nothing.
    void draw(const CGRect& rect) override;

protected:
    TriangleView();
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;

private:
    std::shared_ptr<UIColor> color_;
    TooltipDirection direction_;
};
