/*
 * Tests cover CircularUIButton: every initialiser gives a white, clipping, aspect-fit icon button,
 * and each layout keeps the corner radius at half the height. `CircleScreen` pins a button at (10,
 * 10) of a blue window and keeps its width and height constraints, so `resize` can change the side
 * between layouts. `redImage` builds solid red images of a given pixel size and scale to use as
 * icons. The last test renders a wide image to show it is scaled down, centred and cut by the
 * circle.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Platform/UIKit/Support/TestImages.hpp"

#include "Orvalen/Views/UIButton/CircularUIButton.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {
// A circular button at (10, 10) of a blue window, its size held by two constraints.
struct CircleScreen {
    std::shared_ptr<UIWindow> window = UIWindow::make({100, 100}, 1);
    std::shared_ptr<CircularUIButton> button;
    std::shared_ptr<NSLayoutConstraint> width, height;

    // The side sets both constraints, so the button is a square of that side.
    explicit CircleScreen(std::shared_ptr<CircularUIButton> b, CGFloat side) : button(std::move(b)) {
        window->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1));
        window->addSubview(button);
        width = button->widthAnchor().constraintEqualToConstant(side);
        height = button->heightAnchor().constraintEqualToConstant(side);
        NSLayoutConstraint::activateConstraints({
            button->leftAnchor().constraintEqualToAnchor(window->leftAnchor(), 10),
            button->topAnchor().constraintEqualToAnchor(window->topAnchor(), 10),
            width,
            height,
        });
    }
    // Only the constants change here; the new size takes effect at the next layoutIfNeeded.
    void resize(CGFloat side) {
        width->setConstant(side);
        height->setConstant(side);
    }
};

std::shared_ptr<UIImage> redImage(std::size_t width, std::size_t height, CGFloat scale = 1) {
    // Scale turns pixels into points: 90 by 90 pixels at scale 3 is a 30-point image.
    return UIImage::imageWithCGImage(solidBitmap(width, height, rgba(255, 0, 0)), scale);
}
} // namespace

TEST(CircularUIButton, ImageInitialiserGivesAWhiteClippedIconButtonWithoutTitle) {
    auto image = redImage(90, 90, 3);

    auto button = CircularUIButton::makeWithImage(image);

    EXPECT_EQ(button->imageForState(UIControlStateNormal), image);
    EXPECT_EQ(button->currentTitle(), "");
    // With no frame yet the height is zero, so the corner radius is 0 as well.
    EXPECT_EQ(button->frame(), CGRectZero);
    EXPECT_EQ(button->layer()->cornerRadius(), 0);
    EXPECT_FALSE(button->translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(button->clipsToBounds());
    EXPECT_EQ(button->imageView()->contentMode(), UIViewContentMode::scaleAspectFit);
    EXPECT_EQ(*button->backgroundColor(), *UIColor::whiteColor());
}

TEST(CircularUIButton, OtherInitialisersApplyTheSameStyle) {
    auto coder = NSCoder::decoding({0, 0, 50, 50});
    auto failing = NSCoder::failing();

    auto framed = UIView::make<CircularUIButton>({0, 0, 60, 40});
    auto decoded = UIView::makeWithCoder<CircularUIButton>(coder);
    auto plain = CircularUIButton::make();

    // The radius is half the height: 20 for the 60 by 40 frame, 25 for the decoded 50-point frame,
    // and 0 for a plain button that has no frame.
    EXPECT_EQ(framed->layer()->cornerRadius(), 20);
    EXPECT_EQ(decoded->layer()->cornerRadius(), 25);
    EXPECT_EQ(plain->layer()->cornerRadius(), 0);
    for (const auto& button : {framed, decoded, plain}) {
        EXPECT_TRUE(button->clipsToBounds());
        EXPECT_FALSE(button->translatesAutoresizingMaskIntoConstraints());
        EXPECT_EQ(button->imageView()->contentMode(), UIViewContentMode::scaleAspectFit);
        EXPECT_EQ(*button->backgroundColor(), *UIColor::whiteColor());
    }
    EXPECT_EQ(UIView::makeWithCoder<CircularUIButton>(failing), nullptr);
}

TEST(CircularUIButton, CornerRadiusIsHalfTheHeightAfterEveryLayout) {
    struct Case {
        CGFloat side, laterSide;
    };
    // Both shrinking and growing are checked, so the radius follows later layouts either way.
    const std::vector<Case> cases = {{60, 40}, {40, 60}};

    for (const Case& c : cases) {
        CircleScreen screen(CircularUIButton::makeWithImage(redImage(30, 30)), c.side);
        screen.window->layoutIfNeeded();
        CGFloat first = screen.button->layer()->cornerRadius();

        screen.resize(c.laterSide);
        screen.window->layoutIfNeeded();

        // Side 60 gives 30 and later 40 gives 20; side 40 gives 20 and later 60 gives 30.
        EXPECT_EQ(first, c.side / 2);
        EXPECT_EQ(screen.button->layer()->cornerRadius(), c.laterSide / 2);
    }
}

TEST(CircularUIButton, LargerImageIsScaledDownInsideTheCircle) {
    // A 200 by 100 image is 2:1, so aspect fit inside 60 points draws it 60 by 30.
    CircleScreen screen(CircularUIButton::makeWithImage(redImage(200, 100)), 60);

    auto image = Renderer::render(*screen.window);

    // The image is drawn 60 x 30, centred: y 25 to 55 in the button's 60 points.
    EXPECT_EQ(screen.button->imageView()->imageRect(), (CGRect{0, 15, 60, 30}));
    // Window (40, 40) is the button's centre, 10 + 30 on each axis.
    EXPECT_TRUE(pixelNear(*image, 40, 40, rgba(255, 0, 0)));      // centre
    EXPECT_TRUE(pixelNear(*image, 40, 20, rgba(255, 255, 255)));  // white above the image
    // (11, 26) lies inside the image's top-left corner (y 26 is past 25) but outside the circle,
    // so the blue window shows through.
    EXPECT_TRUE(pixelNear(*image, 11, 26, rgba(0, 0, 255)));      // image corner, cut by the circle
    // This pixel sits on the circle's edge, where red blends with the blue outside, hence the
    // loose match.
    EXPECT_TRUE(pixelNear(*image, 10, 40, rgba(255, 0, 0), 140)); // left end of the diameter
    EXPECT_TRUE(pixelNear(*image, 11, 11, rgba(0, 0, 255)));      // button corner
}
