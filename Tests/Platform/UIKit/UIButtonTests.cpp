/*
 * Checks UIButton's starting state, how per-state title, colour and image fall back to the normal
 * state, and how its intrinsic size adds the image, the title and the content insets. It also
 * covers how layout places and cuts the image view, how images and template images are drawn, and
 * that taps on its subviews fire its touch-up-inside action. Most tests build a button, set
 * content for UIControlStateNormal, force layout or render through Renderer, and compare frames or
 * sampled pixels. Sizes that involve text come from TextLayout::measure, so the expectations
 * follow whatever metrics the text layout reports.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Platform/UIKit/Support/TestImages.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/Text/TextLayout.hpp>
#include <UIKit/UIButton.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// An infinite width passed to TextLayout::measure, so the available width never forces a line
// break in the measured title.
constexpr CGFloat kNoWrap = std::numeric_limits<CGFloat>::infinity();

// Width and height are in pixels; with the default scale they also equal points, as the 30 x 30
// image plus 5-point insets giving 40 x 40 below shows.
std::shared_ptr<UIImage> redImage(std::size_t width, std::size_t height) {
    return UIImage::imageWithCGImage(solidBitmap(width, height, rgba(255, 0, 0)));
}

// A view that counts how often its tapped action is sent; it serves as the explicit target of the
// button's action.
struct Holder : UIView {
    int taps = 0;
    void tapped() { ++taps; }
};

} // namespace

TEST(UIButton, PlainButtonIsAnEnabledEmptyCustomButton) {
    auto button = UIButton::make();

    EXPECT_EQ(button->buttonType(), UIButtonType::custom);
    EXPECT_EQ(button->frame(), CGRectZero);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->currentTitle(), "");
    EXPECT_EQ(button->currentImage(), nullptr);
    EXPECT_EQ(button->backgroundColor(), nullptr);
    ASSERT_NE(button->titleLabel(), nullptr);
    ASSERT_NE(button->imageView(), nullptr);
    // The title label is already a subview of the button right after make, before any title is
    // set.
    EXPECT_EQ(button->titleLabel()->superview(), button);
    EXPECT_EQ(button->contentEdgeInsets(), UIEdgeInsets{});
    EXPECT_EQ(button->intrinsicContentSize(), (CGSize{0, 0}));
    // The colours are dereferenced so they compare by value rather than by pointer.
    EXPECT_EQ(*button->currentTitleColor(), *UIColor::whiteColor());
}

TEST(UIButton, AStateWithoutItsOwnContentShowsTheNormalStates) {
    auto button = UIButton::make();
    auto image = redImage(4, 4);
    button->setTitle("Allow", UIControlStateNormal);
    button->setTitle("Wait", UIControlStateDisabled);
    button->setTitleColor(UIColor::colorWithRGBA(1, 0, 0), UIControlStateNormal);
    button->setImage(image, UIControlStateNormal);

    // Disabling shows the disabled state's content: it has its own title but no colour or image,
    // so those two come from the normal state.
    button->setEnabled(false);
    std::string disabledTitle = button->titleLabel()->text();
    auto disabledColour = button->titleLabel()->textColor();
    auto disabledImage = button->imageView()->image();
    // Re-enabling must put the normal title back into the label.
    button->setEnabled(true);

    EXPECT_EQ(disabledTitle, "Wait");
    EXPECT_EQ(*disabledColour, *UIColor::colorWithRGBA(1, 0, 0));
    EXPECT_EQ(disabledImage, image);
    EXPECT_EQ(button->titleLabel()->text(), "Allow");
    // Highlighted has nothing set, so titleForState reports the normal title; the disabled title
    // colour falls back the same way.
    EXPECT_EQ(button->titleForState(UIControlStateHighlighted), "Allow");
    EXPECT_EQ(button->titleColorForState(UIControlStateDisabled),
              button->titleColorForState(UIControlStateNormal));
}

TEST(UIButton, IntrinsicSizeIsTheTitleBesideTheImagePlusTheInsets) {
    // Measured once with a null font, which stands for the default font, so the expectations track
    // the real text metrics.
    const CGSize ok = TextLayout::measure("OK", nullptr, kNoWrap, 1);
    struct Case {
        const char* name;
        std::string title;
        std::shared_ptr<UIImage> image;
        UIEdgeInsets insets;
        CGSize expected;
    };
    // Width is the image width plus the title width plus the left and right insets; height is the
    // taller of image and title plus the top and bottom insets. With insets top 1, left 2, bottom
    // 3, right 4 and no content, that gives 2 + 4 = 6 wide and 1 + 3 = 4 high.
    const std::vector<Case> cases = {
        {"empty", "", nullptr, {}, {0, 0}},
        {"insets only", "", nullptr, {1, 2, 3, 4}, {6, 4}},
        {"title with side insets", "OK", nullptr, {0, 16, 0, 16}, {ok.width + 32, ok.height}},
        {"image with insets", "", redImage(30, 30), {5, 5, 5, 5}, {40, 40}},
        {"image and title", "OK", redImage(30, 30), {}, {30 + ok.width, std::max(30.0, ok.height)}},
    };

    for (const Case& c : cases) {
        // A fresh button per case keeps earlier titles or images out; an empty title and a null
        // image are set explicitly.
        auto button = UIButton::make();
        button->setTitle(c.title, UIControlStateNormal);
        button->setImage(c.image, UIControlStateNormal);
        button->setContentEdgeInsets(c.insets);

        EXPECT_EQ(button->intrinsicContentSize(), c.expected) << c.name;
    }
}

TEST(UIButton, WidthFollowsTheTitleItsFontAndTheInsetsInLayout) {
    auto window = UIWindow::make({300, 100}, 1);
    auto button = UIButton::make();
    // With the autoresizing mask off, only the constraints below and the intrinsic size decide the
    // frame.
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(button);
    button->setTitle("OK", UIControlStateNormal);
    button->setContentEdgeInsets({0, 16, 0, 16});
    // Only centre X, top and a fixed height are constrained, so the width must come from the
    // intrinsic content size.
    NSLayoutConstraint::activateConstraints({
        button->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor()),
        button->topAnchor().constraintEqualToAnchor(window->topAnchor()),
        button->heightAnchor().constraintEqualToConstant(20),
    });
    window->layoutIfNeeded();
    CGFloat before = button->frame().size.width;

    // Changing the label's font must change the button's intrinsic width, so the next layout pass
    // gives a new frame width.
    button->titleLabel()->setFont(UIFont::systemFontOfSize(30));
    window->layoutIfNeeded();

    EXPECT_EQ(before, TextLayout::measure("OK", nullptr, kNoWrap, 1).width + 32);
    EXPECT_EQ(button->frame().size.width,
              TextLayout::measure("OK", UIFont::systemFontOfSize(30), kNoWrap, 1).width + 32);
    // The explicit height constraint wins over the intrinsic height.
    EXPECT_EQ(button->frame().size.height, 20);
    // The title lies between the insets.
    EXPECT_EQ(button->titleLabel()->frame().origin.x, 16);
}

TEST(UIButton, ImageKeepsItsSizeWhereThereIsRoomAndIsCutToTheRoomElsewhere) {
    struct Case {
        const char* name;
        std::size_t width, height;
        CGRect expectedFrame;
    };
    // In a 40 x 40 button the image is centred where it fits and cut to 40 where it does not. For
    // example, 20 x 10 sits at x = (40 - 20) / 2 = 10 and y = (40 - 10) / 2 = 15, and 100 x 10
    // becomes 40 wide at x 0, still at y 15.
    const std::vector<Case> cases = {
        {"small", 20, 10, {10, 15, 20, 10}},
        {"wide", 100, 10, {0, 15, 40, 10}},
        {"large", 100, 50, {0, 0, 40, 40}},
    };

    for (const Case& c : cases) {
        // Made with a frame and no constraints; layoutIfNeeded is what places the image view.
        auto button = UIView::make<UIButton>({0, 0, 40, 40});
        button->setImage(redImage(c.width, c.height), UIControlStateNormal);

        button->layoutIfNeeded();

        EXPECT_EQ(button->imageView()->frame(), c.expectedFrame) << c.name;
    }
}

TEST(UIButton, LargeImageIsScaledDownToFitAndClippedWithTheButton) {
    auto window = UIWindow::make({60, 60}, 1);
    window->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1));
    auto button = UIView::make<UIButton>({10, 10, 40, 40});
    window->addSubview(button);
    button->setBackgroundColor(UIColor::whiteColor());
    // A radius of 20 on a 40-point square makes the clip a circle, so the corners of both the
    // image and the button fall outside it.
    button->layer()->setCornerRadius(20);
    button->setClipsToBounds(true);
    // Aspect fit scales the 100 x 50 image by 0.4 instead of only cutting its frame as in the
    // previous test.
    button->imageView()->setContentMode(UIViewContentMode::scaleAspectFit);
    button->setImage(redImage(100, 50), UIControlStateNormal); // drawn 40 x 20

    // In window coordinates the fitted image spans x 10 to 50 and y 20 to 40 (button y 10 to 30),
    // which the sampled points below test against.
    auto image = Renderer::render(*window);

    EXPECT_TRUE(pixelNear(*image, 30, 30, rgba(255, 0, 0)));     // centre
    EXPECT_TRUE(pixelNear(*image, 30, 15, rgba(255, 255, 255))); // above the fitted image
    EXPECT_TRUE(pixelNear(*image, 11, 30, rgba(255, 0, 0)));     // left edge, on the circle's diameter
    EXPECT_TRUE(pixelNear(*image, 10, 20, rgba(0, 0, 255)));     // image corner, outside the circle
    EXPECT_TRUE(pixelNear(*image, 11, 11, rgba(0, 0, 255)));     // button corner, outside the circle
}

TEST(UIButton, DrawsItsImageInItsOwnColoursAndATemplateInTheTint) {
    auto window = UIWindow::make({40, 20}, 1);
    auto original = UIView::make<UIButton>({0, 0, 20, 20});
    auto shaped = UIView::make<UIButton>({20, 0, 20, 20});
    window->addSubview(original);
    window->addSubview(shaped);
    original->setImage(redImage(20, 20), UIControlStateNormal);
    // imageWithRenderingMode gives a copy marked as a template; only its shape is drawn, filled
    // with the tint.
    shaped->setImage(redImage(20, 20)->imageWithRenderingMode(UIImageRenderingMode::alwaysTemplate),
                     UIControlStateNormal);
    // The tint changes only the template button; the other keeps its own red.
    shaped->setTintColor(UIColor::colorWithRGBA(0, 1, 0));

    auto image = Renderer::render(*window);

    EXPECT_TRUE(pixelNear(*image, 10, 10, rgba(255, 0, 0)));
    EXPECT_TRUE(pixelNear(*image, 30, 10, rgba(0, 255, 0)));
}

TEST(UIButton, TapsOnItsTitleOrImageReachTheButton) {
    auto window = UIWindow::make({200, 60}, 1);
    // Holder fills the window and is the button's superview, so a touch the button does not take
    // lands on Holder without counting.
    auto holder = UIView::make<Holder>({0, 0, 200, 60});
    window->addSubview(holder);
    auto button = UIView::make<UIButton>({0, 0, 200, 60});
    holder->addSubview(button);
    button->setTitle("Allow", UIControlStateNormal);
    button->setImage(redImage(30, 30), UIControlStateNormal);
    button->addTarget(holder, &Holder::tapped, UIControlEventTouchUpInside);
    window->layoutIfNeeded();

    // The taps aim at the centres of the image view and the title label, which must let the touch
    // reach the button rather than keep it.
    window->tap(button->imageView()->center());
    window->tap(button->titleLabel()->center());
    // Once the button is disabled, a tap on the title sends nothing, so the count stays at the two
    // taps made while enabled.
    button->setEnabled(false);
    window->tap(button->titleLabel()->center());

    EXPECT_EQ(holder->taps, 2);
}
