#pragma once

#include <CoreGraphics/CGColor.hpp>

#include <memory>

// An sRGB colour with alpha. Components are stored as the 32-bit floats they were
// given (0..1) and read back unchanged. Colours are immutable values shared by
// reference, as on the platform.
class UIColor {
public:
    static std::shared_ptr<UIColor> colorWithRGBA(float red, float green, float blue, float alpha = 1.0f) {
        return std::shared_ptr<UIColor>(new UIColor(red, green, blue, alpha));
    }
    static std::shared_ptr<UIColor> colorWithWhite(float white, float alpha = 1.0f) {
        return colorWithRGBA(white, white, white, alpha);
    }
    static std::shared_ptr<UIColor> colorWithCGColor(const ::CGColor& color) {
        return colorWithRGBA(float(color.red), float(color.green), float(color.blue), float(color.alpha));
    }

    static const std::shared_ptr<UIColor>& blackColor();
    static const std::shared_ptr<UIColor>& whiteColor();
    static const std::shared_ptr<UIColor>& clearColor();
    // The platform's standard gray: white 0.5.
    static const std::shared_ptr<UIColor>& grayColor();
    // The default tint of views.
    static const std::shared_ptr<UIColor>& systemBlueColor();

    float red() const { return red_; }
    float green() const { return green_; }
    float blue() const { return blue_; }
    float alpha() const { return alpha_; }

    // The Core Graphics colour that layers and graphics contexts take.
    ::CGColor CGColor() const { return {red_, green_, blue_, alpha_}; }

    // Makes this the fill colour of the current graphics context (UIGraphicsGetCurrentContext);
    // does nothing when there is none.
    void setFill() const;

    std::shared_ptr<UIColor> withAlphaComponent(float alpha) const {
        return colorWithRGBA(red_, green_, blue_, alpha);
    }

    bool operator==(const UIColor& other) const {
        return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ && alpha_ == other.alpha_;
    }

private:
    UIColor(float r, float g, float b, float a) : red_(r), green_(g), blue_(b), alpha_(a) {}
    float red_, green_, blue_, alpha_;
};

using UIColorRef = std::shared_ptr<UIColor>;
