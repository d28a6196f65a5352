/*
 * Styles the round icon button. setupUI sets a white background, clipping, an aspect-fit image and
 * a radius from the current height, and layoutSubviews recomputes the radius once constraints give
 * the button a real size.
 */
#include "Orvalen/Views/UIButton/CircularUIButton.hpp"

std::shared_ptr<CircularUIButton> CircularUIButton::makeWithImage(const std::shared_ptr<UIImage>& image) {
    auto button = UIView::allocate<CircularUIButton>();
    // The base initialiser is named outright, so setupUI runs only once, after the image has been
    // set.
    button->UIButton::initWithFrame(CGRectZero);
    button->setImage(image, UIControlStateNormal);
    button->setupUI();
    return button;
}

void CircularUIButton::initWithFrame(const CGRect& frame) {
    UIButton::initWithFrame(frame);
    setupUI();
}

bool CircularUIButton::initWithCoder(NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) {
        return false;
    }
    setupUI();
    return true;
}

void CircularUIButton::layoutSubviews() {
    UIButton::layoutSubviews();
    // A 44-point-high button gets radius 22, which makes it a full circle when it is as wide as it
    // is high.
    layer()->setCornerRadius(bounds().size.height / 2);
}

void CircularUIButton::setupUI() {
    layer()->setCornerRadius(bounds().size.height / 2);
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setClipsToBounds(true);
    imageView()->setContentMode(UIViewContentMode::scaleAspectFit);
    setBackgroundColor(UIColor::whiteColor());
}
