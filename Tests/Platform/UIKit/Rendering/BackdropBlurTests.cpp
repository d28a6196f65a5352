#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/BackdropBlur.hpp>
#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIBlurEffect.hpp>
#include <UIKit/UIVisualEffectView.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
using detail::BackdropBlur;

// The light veil over a backdrop channel at `amount` of full strength.
int veiled(int channel, double amount = 1) {
    const double veil = BackdropBlur::lightVeilAlpha * amount;
    return int(std::lround(channel * (1 - veil) + 255 * veil));
}

// A 200 x 60 point window at scale 2: black on the left half, white on the right, the
// edge at x = 100 points (200 pixels).
struct Screen {
    std::shared_ptr<UIWindow> window = UIWindow::make({200, 60}, 2);
    std::shared_ptr<UIVisualEffectView> blur;

    Screen() {
        window->setBackgroundColor(UIColor::blackColor());
        auto right = UIView::make({100, 0, 100, 60});
        right->setBackgroundColor(UIColor::whiteColor());
        window->addSubview(right);
    }
    // A light blur over `frame`.
    std::shared_ptr<UIVisualEffectView> addBlur(const CGRect& frame, UIView* parent = nullptr) {
        blur = UIVisualEffectView::makeWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::light));
        blur->setFrame(frame);
        (parent ? *parent : *window).addSubview(blur);
        return blur;
    }
    std::shared_ptr<CGImage> render() { return Renderer::render(*window); }
};

// The red channel along the middle row, in pixels.
std::vector<int> middleRow(const CGImage& image) {
    std::vector<int> row;
    for (std::size_t x = 0; x < image.width(); ++x) {
        row.push_back(image.pixel(x, image.height() / 2).r);
    }
    return row;
}
} // namespace

TEST(BackdropBlur, UniformBackdropKeepsItsColourUnderTheVeil) {
    const std::vector<CGImage::Pixel> colours = {rgba(0, 0, 0), rgba(200, 30, 90), rgba(255, 255, 255)};
    for (const auto& colour : colours) {
        auto window = UIWindow::make({40, 40}, 3);
        window->setBackgroundColor(
            UIColor::colorWithRGBA(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f));
        auto blur =
            UIVisualEffectView::makeWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::light));
        blur->setFrame(window->bounds());
        window->addSubview(blur);

        auto image = Renderer::render(*window);

        const auto expected = rgba(veiled(colour.r), veiled(colour.g), veiled(colour.b));
        // Corners and centre: the screen's border does not darken the blur.
        for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {119, 119}, {60, 60}, {0, 119}}) {
            EXPECT_TRUE(pixelNear(*image, std::size_t(x), std::size_t(y), expected, 1)) << describe(colour);
        }
    }
}

TEST(BackdropBlur, BlursAcrossAnEdgeOnlyInsideTheViewsBounds) {
    Screen screen;
    screen.addBlur({20, 10, 160, 40});

    auto image = screen.render();

    // Inside, the edge becomes a ramp a few deviations (15 points, 30 pixels) wide.
    const auto inside = middleRow(*image);
    EXPECT_NEAR(inside[200], (veiled(0) + veiled(255)) / 2, 6);
    EXPECT_GT(inside[180], veiled(0) + 20);
    EXPECT_LT(inside[220], veiled(255) - 20);
    EXPECT_LT(inside[170], inside[190]);
    EXPECT_LT(inside[210], inside[230]);
    // Three deviations from the edge the colours are flat again, veiled.
    EXPECT_TRUE(pixelNear(*image, 44, 60, rgba(veiled(0), veiled(0), veiled(0)), 2));
    EXPECT_TRUE(pixelNear(*image, 355, 60, rgba(veiled(255), veiled(255), veiled(255)), 2));
    // Outside the bounds nothing changes: above the view, and left and right of it.
    EXPECT_TRUE(pixelNear(*image, 198, 10, rgba(0, 0, 0)));
    EXPECT_TRUE(pixelNear(*image, 202, 10, rgba(255, 255, 255)));
    EXPECT_TRUE(pixelNear(*image, 39, 60, rgba(0, 0, 0)));
    EXPECT_TRUE(pixelNear(*image, 360, 60, rgba(255, 255, 255)));
}

TEST(BackdropBlur, StrengthFollowsTheAmountOnScreen) {
    Screen screen;
    auto blur = screen.addBlur(screen.window->bounds());
    blur->setEffect(nullptr);
    UIView::animate(1.0, 0, UIViewAnimationOptionCurveLinear,
                    [&] { blur->setEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::light)); });

    const auto none = middleRow(*screen.render());
    advanceClock(0.5);
    const auto half = middleRow(*screen.render());
    advanceClock(0.5);
    const auto full = middleRow(*screen.render());

    EXPECT_EQ(none[20], 0);
    EXPECT_EQ(none[199], 0);
    EXPECT_EQ(none[200], 255);
    EXPECT_NEAR(half[20], veiled(0, 0.5), 1);
    EXPECT_NEAR(full[20], veiled(0), 1);
    // Half the deviation: the ramp across the edge is steeper.
    EXPECT_LT(half[180], full[180]);
    EXPECT_GT(half[220], full[220]);
}

TEST(BackdropBlur, BlursAHorizontalEdgeAsItBlursAVerticalOne) {
    Screen across;
    across.addBlur(across.window->bounds());
    // The same screen turned a quarter: black above, white below.
    auto window = UIWindow::make({60, 200}, 2);
    window->setBackgroundColor(UIColor::blackColor());
    auto lower = UIView::make({0, 100, 60, 100});
    lower->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(lower);
    auto blur = UIVisualEffectView::makeWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::light));
    blur->setFrame(window->bounds());
    window->addSubview(blur);

    const auto row = middleRow(*across.render());
    auto turned = Renderer::render(*window);

    for (std::size_t i = 0; i < row.size(); i += 5) {
        EXPECT_NEAR(turned->pixel(turned->width() / 2, i).r, row[i], 1) << i;
    }
}

TEST(BackdropBlur, TooFaintABlurOnlyVeilsAndAFaintOneSoftensTheEdgeByAFewPoints) {
    // The deviation in pixels at scale 2: 0.9 under the threshold, 3 over it.
    for (double amount : {0.03, 0.1}) {
        Screen screen;
        auto blur = screen.addBlur(screen.window->bounds());
        blur->setEffect(nullptr);
        UIView::animate(1.0, 0, UIViewAnimationOptionCurveLinear,
                        [&] { blur->setEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::light)); });
        advanceClock(amount);

        const auto row = middleRow(*screen.render());
        advanceClock(1);

        const int dark = veiled(0, amount), light = veiled(255, amount);
        if (amount * BackdropBlur::lightSigmaPoints * 2 < BackdropBlur::faintestSigmaPixels) {
            EXPECT_NEAR(row[0], dark, 1);
            EXPECT_NEAR(row[199], dark, 1);
            EXPECT_NEAR(row[200], light, 1);
        } else {
            EXPECT_GT(row[199], dark + 40);
            EXPECT_LT(row[200], light - 40);
            // Flat again ten points from the edge: no more than a few points soft.
            EXPECT_NEAR(row[180], dark, 2);
            EXPECT_NEAR(row[220], light, 2);
        }
    }
}

TEST(BackdropBlur, ViewContentAndLaterViewsAreDrawnSharpOverTheBlur) {
    Screen screen;
    auto blur = screen.addBlur(screen.window->bounds());
    auto inside = UIView::make({95, 20, 10, 10});
    inside->setBackgroundColor(UIColor::colorWithRGBA(1, 0, 0));
    blur->addSubview(inside);
    auto above = UIView::make({5, 5, 10, 10});
    above->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1));
    screen.window->addSubview(above);

    auto image = screen.render();

    EXPECT_TRUE(pixelNear(*image, 190, 40, rgba(255, 0, 0)));
    EXPECT_TRUE(pixelNear(*image, 209, 59, rgba(255, 0, 0)));
    EXPECT_TRUE(pixelNear(*image, 10, 10, rgba(0, 0, 255)));
}

TEST(BackdropBlur, TranslucentViewMixesTheBlurWithTheBackdrop) {
    Screen screen;
    auto blur = screen.addBlur(screen.window->bounds());
    blur->setAlpha(0.5);

    auto image = screen.render();

    EXPECT_NEAR(image->pixel(20, 60).r, veiled(0) / 2, 2);
    EXPECT_NEAR(image->pixel(380, 60).r, (veiled(255) + 255) / 2, 2);
}

TEST(BackdropBlur, RoundedCornersKeepTheBackdropOutsideTheCurve) {
    Screen screen;
    auto blur = screen.addBlur({10, 10, 60, 40});
    blur->layer()->setCornerRadius(15);

    auto image = screen.render();

    EXPECT_TRUE(pixelNear(*image, 21, 21, rgba(0, 0, 0)));
    EXPECT_TRUE(pixelNear(*image, 40, 40, rgba(veiled(0), veiled(0), veiled(0)), 2));
    EXPECT_TRUE(pixelNear(*image, 60, 21, rgba(veiled(0), veiled(0), veiled(0)), 2));
}

TEST(BackdropBlur, InsideATranslucentGroupBlursWhatTheGroupDrewInPlace) {
    // A clipping container on the right half holds a half-transparent panel, which is
    // drawn in a group of its own: white on its left half, nothing on its right half.
    auto window = UIWindow::make({200, 60}, 1);
    window->setBackgroundColor(UIColor::blackColor());
    auto container = UIView::make({100, 0, 100, 60});
    container->setClipsToBounds(true);
    window->addSubview(container);
    auto panel = UIView::make({0, 0, 100, 60});
    panel->setAlpha(0.5);
    container->addSubview(panel);
    auto white = UIView::make({0, 0, 50, 60});
    white->setBackgroundColor(UIColor::whiteColor());
    panel->addSubview(white);
    auto blur = UIVisualEffectView::makeWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::light));
    blur->setFrame(panel->bounds());
    panel->addSubview(blur);

    auto image = Renderer::render(*window);

    // The blur sees the group's own pixels, where they are: white near its left edge,
    // transparent under the veil near its right edge; the black screen stays out.
    EXPECT_NEAR(image->pixel(102, 30).r, 128, 3);
    EXPECT_NEAR(image->pixel(198, 30).r, std::lround(0.5 * veiled(0)), 3);
    EXPECT_EQ(image->pixel(98, 30).r, 0);
}

TEST(BackdropBlur, HiddenOrEffectlessViewsLeaveTheBackdropAlone) {
    for (bool hidden : {true, false}) {
        Screen screen;
        auto blur = screen.addBlur(screen.window->bounds());
        if (hidden) {
            blur->setHidden(true);
        } else {
            blur->setEffect(nullptr);
        }

        const auto row = middleRow(*screen.render());

        EXPECT_EQ(row[199], 0) << hidden;
        EXPECT_EQ(row[200], 255) << hidden;
    }
}

TEST(BackdropBlur, DrawsNothingIntoATargetThatIsNotABitmap) {
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(recording);

    BackdropBlur::draw(cr, {0, 0, 10, 10}, 1, 1);

    double x, y, w, h;
    cairo_recording_surface_ink_extents(recording, &x, &y, &w, &h);
    EXPECT_EQ(w * h, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
}
