/*
 * Tests UILabel's defaults, its sizing under Auto Layout and its drawing, using small pixel
 * helpers and a constraint fixture. LabelScreen builds a 300 by 400 point window at scale 1 that
 * holds one label; each test pins or centres the label and calls layoutIfNeeded before reading its
 * frame. Expected sizes come from TextLayout::measure with the same text, font and width, so the
 * label is checked against the text layout rather than against fixed numbers. Drawing tests render
 * a window and reduce the image to the bounds and the strongest colour of whatever differs from a
 * white background.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/Text/TextLayout.hpp>
#include <UIKit/UILabel.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// An infinite width passed to TextLayout::measure, so no line is broken for lack of width.
constexpr CGFloat kNoWrap = std::numeric_limits<CGFloat>::infinity();
const std::string kLongText =
    "We would like to access the camera of your phone to be able to take your picture";

// Pixel bounds of what differs from the background colour.
struct Ink {
    // The minimums start far above any pixel index and the maximums start at -1, so the first
    // inked pixel sets all four; if maxX is still below zero, no pixel differed.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    bool empty() const { return maxX < 0; }
    // Centre of the inked pixel span, counting each pixel's full width: minX 10 and maxX 19 give
    // 15.
    double midX() const { return (minX + maxX + 1) / 2.0; }
};

// Scans every pixel and widens the bounds over each one that is not equal to the background; an
// all-background image returns an empty Ink.
Ink inkOf(const CGImage& image, const CGImage::Pixel& background) {
    Ink ink;
    for (std::size_t y = 0; y < image.height(); ++y) {
        for (std::size_t x = 0; x < image.width(); ++x) {
            if (!(image.pixel(x, y) == background)) {
                ink.minX = std::min(ink.minX, int(x)), ink.maxX = std::max(ink.maxX, int(x));
                ink.minY = std::min(ink.minY, int(y)), ink.maxY = std::max(ink.maxY, int(y));
            }
        }
    }
    return ink;
}

// The most strongly coloured pixel: glyph interiors are drawn in the text colour itself.
CGImage::Pixel strongestInk(const CGImage& image, const CGImage::Pixel& background) {
    // Starts at the background with distance 0, so an image with no other colour returns the
    // background itself.
    CGImage::Pixel best = background;
    int bestDistance = 0;
    for (std::size_t y = 0; y < image.height(); ++y) {
        for (std::size_t x = 0; x < image.width(); ++x) {
            auto p = image.pixel(x, y);
            // Sums the absolute differences of red, green and blue, ignoring alpha; on a tie the
            // first pixel in row order is kept.
            int d =
                std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b);
            if (d > bestDistance) {
                best = p, bestDistance = d;
            }
        }
    }
    return best;
}

// A window with one label placed by constraints: `leading`/`trailing` insets from the
// window's edges, top at 10.
struct LabelScreen {
    std::shared_ptr<UIWindow> window = UIWindow::make({300, 400}, 1);
    std::shared_ptr<UILabel> label = UILabel::make();

    // Constraints only place the label once its autoresizing mask is no longer turned into
    // constraints.
    LabelScreen() {
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(label);
    }
    // Both sides are fixed, so the width is 300 minus twice the inset (200 for an inset of 50) and
    // only the height is left to the text.
    void pinSides(CGFloat inset) {
        NSLayoutConstraint::activateConstraints({
            label->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), inset),
            label->trailingAnchor().constraintEqualToAnchor(window->trailingAnchor(), -inset),
            label->topAnchor().constraintEqualToAnchor(window->topAnchor(), 10),
        });
    }
    // Only the horizontal centre and the top are fixed, so the size comes from the label's
    // intrinsic content size.
    void centre() {
        NSLayoutConstraint::activateConstraints({
            label->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor()),
            label->topAnchor().constraintEqualToAnchor(window->topAnchor(), 10),
        });
    }
};

} // namespace

TEST(UILabel, StartsWithThePlatformDefaultsAndNoneFallsBackToThem) {
    auto label = UILabel::make();
    auto fresh = label->font();
    label->setFont(UIFont::systemFontOfSize(30));
    label->setTextColor(UIColor::whiteColor());

    // Setting null resets the font and the colour, so the checks below see 17 points and black
    // rather than 30 points and white.
    label->setFont(nullptr);
    label->setTextColor(nullptr);

    EXPECT_EQ(fresh->fontName(), UIFont::defaultFont()->fontName());
    EXPECT_EQ(fresh->pointSize(), 17);
    EXPECT_EQ(label->font()->pointSize(), 17);
    EXPECT_EQ(*label->textColor(), *UIColor::blackColor());
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(label->textAlignment(), NSTextAlignment::natural);
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_EQ(label->frame(), CGRectZero);
    EXPECT_FALSE(label->isUserInteractionEnabled());
}

TEST(UILabel, IntrinsicSizeIsTheMeasuredTextAndFollowsItsChanges) {
    LabelScreen screen;
    screen.centre();
    screen.label->setText("Camera Authorization");
    screen.window->layoutIfNeeded();
    CGRect before = screen.label->frame();

    screen.label->setText("Missing a human face, again");
    screen.label->setFont(UIFont::systemFontOfSize(24));
    screen.window->layoutIfNeeded();

    // A null font measures with the default font, which matches the label's own default.
    EXPECT_EQ(before.size, TextLayout::measure("Camera Authorization", nullptr, kNoWrap, 1));
    EXPECT_EQ(screen.label->frame().size,
              TextLayout::measure("Missing a human face, again", UIFont::systemFontOfSize(24), kNoWrap, 1));
    // The label is centred in the 300 point window, so the middle of its frame is 150 whatever its
    // width.
    EXPECT_EQ(screen.label->frame().midX(), 150);
    EXPECT_EQ(UILabel::make()->intrinsicContentSize(), (CGSize{0, 0}));
}

TEST(UILabel, LineCountDecidesHowTheTextWrapsAtTheWidthLayoutGives) {
    struct Case {
        int numberOfLines;
        int expectedLines; // of the text at 200 points
    };
    // Height of a single line in the default font, used as the unit for counting lines.
    const CGFloat oneLine = TextLayout::measure("Hg", nullptr, kNoWrap, 1).height;
    // A line limit of 0 measures every line at 200 points; that height divided by one line's
    // height, rounded, is the number of lines the full text needs.
    const int allLines = int(std::lround(TextLayout::measure(kLongText, nullptr, 200, 0).height / oneLine));
    // At least three lines are needed so that the two-line case really cuts text off.
    ASSERT_GE(allLines, 3);
    const std::vector<Case> cases = {{0, allLines}, {1, 1}, {2, 2}};

    for (const Case& c : cases) {
        LabelScreen screen;
        screen.pinSides(50);
        screen.label->setNumberOfLines(c.numberOfLines);
        screen.label->setText(kLongText);

        screen.window->layoutIfNeeded();

        CGRect frame = screen.label->frame();
        EXPECT_EQ(frame.size.width, 200) << c.numberOfLines;
        EXPECT_NEAR(frame.size.height, c.expectedLines * oneLine, 1.5) << c.numberOfLines;
        // Only for limits other than 1 is the height also compared with an exact measure at the
        // same limit.
        if (c.numberOfLines != 1) {
            EXPECT_EQ(frame.size.height,
                      TextLayout::measure(kLongText, nullptr, 200, c.numberOfLines).height);
        }
    }
}

TEST(UILabel, DrawsItsTextInItsColourAlignedInItsBounds) {
    struct Case {
        NSTextAlignment alignment;
        const char* name;
    };
    const CGImage::Pixel white = rgba(255, 255, 255);
    const std::vector<Case> cases = {{NSTextAlignment::natural, "natural"},
                                     {NSTextAlignment::center, "center"},
                                     {NSTextAlignment::right, "right"}};

    for (const Case& c : cases) {
        // At scale 2 the 200 by 40 point window renders to 400 by 80 pixels, which is why the
        // checks below use 200, 390 and 40 as pixel positions.
        auto window = UIWindow::make({200, 40}, 2);
        window->setBackgroundColor(UIColor::whiteColor());
        auto label = UIView::make<UILabel>({0, 0, 200, 40});
        window->addSubview(label);
        label->setText("Allow");
        label->setTextColor(UIColor::colorWithRGBA(1, 0, 0));
        label->setTextAlignment(c.alignment);

        auto image = Renderer::render(*window);

        Ink ink = inkOf(*image, white);
        ASSERT_FALSE(ink.empty()) << c.name;
        EXPECT_TRUE(pixelNear(*image, 0, 0, white));
        auto strongest = strongestInk(*image, white);
        // Glyph edges are blended with white, so only the strongest pixel is expected to be near
        // pure red.
        EXPECT_GT(strongest.r, 230) << c.name;
        EXPECT_LT(strongest.g, 40) << c.name;
        // Vertically centred in the 80 pixel rows.
        EXPECT_NEAR((ink.minY + ink.maxY + 1) / 2.0, 40, 8) << c.name;
        // Natural alignment falls to the default branch and must start within 10 pixels of the
        // left edge; right alignment must reach past 390 of the 400 pixels; centre alignment must
        // sit within 3 pixels of the middle.
        switch (c.alignment) {
        case NSTextAlignment::center:
            EXPECT_NEAR(ink.midX(), 200, 3) << c.name;
            break;
        case NSTextAlignment::right:
            EXPECT_GT(ink.maxX, 390) << c.name;
            break;
        default:
            EXPECT_LT(ink.minX, 10) << c.name;
        }
    }
}

TEST(UILabel, ChangesAreDrawnAtTheNextPass) {
    auto window = UIWindow::make({200, 40}, 1);
    window->setBackgroundColor(UIColor::whiteColor());
    auto label = UIView::make<UILabel>({0, 0, 200, 40});
    window->addSubview(label);
    label->setText("Allow");
    // The first pass draws with the old settings, so the second pass checks that changes made
    // after a render show up in the next one.
    Renderer::render(*window);

    label->setTextColor(UIColor::colorWithRGBA(0, 0, 1));
    label->setTextAlignment(NSTextAlignment::right);
    auto image = Renderer::render(*window);

    auto strongest = strongestInk(*image, rgba(255, 255, 255));
    EXPECT_GT(strongest.b, 230);
    EXPECT_LT(strongest.r, 40);
    // At scale 1 the image is 200 pixels wide, so right-aligned ink that starts past 100 lies in
    // the right half.
    EXPECT_GT(inkOf(*image, rgba(255, 255, 255)).minX, 100);
}
