/*
 * Defines the named colours, each made once on first use in a function-local static and returned
 * by reference, plus the fill helper that hands the colour to the current graphics context.
 */
#include <UIKit/UIColor.hpp>

#include <UIKit/UIGraphics.hpp>

const std::shared_ptr<UIColor>& UIColor::blackColor() {
    static const auto color = colorWithWhite(0.0f);
    return color;
}

const std::shared_ptr<UIColor>& UIColor::whiteColor() {
    static const auto color = colorWithWhite(1.0f);
    return color;
}

const std::shared_ptr<UIColor>& UIColor::clearColor() {
    // Alpha 0, so it is fully transparent whatever its components are.
    static const auto color = colorWithWhite(0.0f, 0.0f);
    return color;
}

const std::shared_ptr<UIColor>& UIColor::grayColor() {
    static const auto color = colorWithWhite(0.5f);
    return color;
}

const std::shared_ptr<UIColor>& UIColor::systemBlueColor() {
    // Red 0 and blue 1, with alpha left at its default of 1.
    static const auto color = colorWithRGBA(0.0f, 122.0f / 255.0f, 1.0f);
    return color;
}

void UIColor::setFill() const {
    if (CGContext* context = UIGraphicsGetCurrentContext()) {
        context->setFillColor(CGColor());
    }
}
