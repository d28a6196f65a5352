#pragma once

#include <UIKit/UIButton.hpp>

#include <memory>

// The screen's round icon button: white, clipped to a circle whose radius is half its
// height, kept so after every layout, with its image scaled down to fit inside, its
// proportions kept. Placed by constraints only; it takes its size from them.
class CircularUIButton : public UIButton {
public:
    // The plain initialiser: the frame initialiser with the zero rectangle.
    static std::shared_ptr<CircularUIButton> make() { return UIView::make<CircularUIButton>(); }
    // A styled button showing `image` in the normal state; it has no title. It starts
    // with zero bounds and becomes a circle once laid out.
    static std::shared_ptr<CircularUIButton> makeWithImage(const std::shared_ptr<UIImage>& image);

    // Keeps the corner radius at half the height the layout gave.
    void layoutSubviews() override;

private:
    virtual void setupUI();

protected:
    CircularUIButton() = default;
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;
};
