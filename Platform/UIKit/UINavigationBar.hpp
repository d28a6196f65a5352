#pragma once

#include <UIKit/UIView.hpp>

#include <memory>

// The bar a navigation controller shows along the top of its view: a light surface
// with a hairline at its lower edge, covering the safe area's top and 44 points below
// it. It shows no items. Whether it shows is its own hidden flag, set directly.
// Main thread only.
class UINavigationBar : public UIView {
public:
    // The height below the safe area's top.
    static constexpr CGFloat barHeight = 44;

    static std::shared_ptr<UINavigationBar> make() { return UIView::make<UINavigationBar>(); }

    void layoutSubviews() override;

protected:
    UINavigationBar() = default;
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;

private:
    void setupBar();

    std::shared_ptr<UIView> hairline_;
};
