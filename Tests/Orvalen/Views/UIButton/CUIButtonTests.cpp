/*
 * Tests check that CUIButton applies one shared style from every initialiser, that the
 * title-and-background initialiser replaces only the fill colour, and how a styled button renders
 * in a window. `expectButtonStyle` holds the checks common to every construction path, each tagged
 * with a label naming the path so a failure points to it. Most tests call registerHostFonts first
 * so the named semibold font resolves; the last runs in a fresh process where the font is not
 * registered and the title falls back to the default 17-point font.
 */
#include "Orvalen/Support/FreshProcess.hpp"
#include "Orvalen/Support/HostFonts.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"

#include "Orvalen/Helpers/Fonts.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"
#include "Orvalen/Views/UIButton/CUIButton.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {
// What every styled button keeps, whatever its background.
void expectButtonStyle(const std::shared_ptr<CUIButton>& button, const std::string& how) {
    // ASSERT returns from this helper only, so it stops the checks before any null button is
    // dereferenced.
    ASSERT_NE(button, nullptr) << how;
    EXPECT_FALSE(button->translatesAutoresizingMaskIntoConstraints()) << how;
    EXPECT_EQ(button->titleLabel()->font()->fontName(), "JosefinSans-SemiBold") << how;
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 20) << how;
    EXPECT_EQ(*button->titleColorForState(UIControlStateNormal), *UIColor::whiteColor()) << how;
    const CALayer& layer = *button->layer();
    EXPECT_EQ(layer.shadowColor(), UIColor::grayColor()->CGColor()) << how;
    EXPECT_EQ(layer.shadowRadius(), 5) << how;
    EXPECT_EQ(layer.shadowOpacity(), 0.4f) << how;
    EXPECT_EQ(layer.cornerRadius(), 10) << how;
    EXPECT_EQ(layer.shadowOffset(), (CGSize{5, 10})) << how;
    // masksToBounds stays off, since clipping the layer to its bounds would also clip the shadow
    // drawn outside it.
    EXPECT_FALSE(layer.masksToBounds()) << how;
}
} // namespace

TEST(CUIButton, EveryInitialiserAppliesTheStyle) {
    registerHostFonts();
    // This decoding coder carries no frame; the failing coder checks that the coder path returns
    // null.
    auto coder = NSCoder::decoding();
    auto failing = NSCoder::failing();
    struct Case {
        const char* how;
        std::shared_ptr<CUIButton> button;
    };

    const std::vector<Case> cases = {
        {"plain", CUIButton::make()},
        {"frame", UIView::make<CUIButton>({0, 0, 130, 50})},
        {"coder", UIView::makeWithCoder<CUIButton>(coder)},
    };

    for (const Case& c : cases) {
        expectButtonStyle(c.button, c.how);
        EXPECT_EQ(c.button->backgroundColor(), UIHelper::instance().mainColor) << c.how;
        // None of these paths sets a title, so currentTitle is the empty string.
        EXPECT_EQ(c.button->currentTitle(), "") << c.how;
    }
    EXPECT_EQ(UIView::makeWithCoder<CUIButton>(failing), nullptr);
}

TEST(CUIButton, TitleAndBackgroundInitialiserReplacesTheMainColour) {
    registerHostFonts();
    auto green = UIColor::colorWithRGBA(0, 1, 0);

    auto button = CUIButton::makeWithTitle("Allow", green);

    expectButtonStyle(button, "title and background");
    // This initialiser takes no frame, so the button starts at CGRectZero until constraints place
    // it.
    EXPECT_EQ(button->frame(), CGRectZero);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "Allow");
    EXPECT_EQ(button->backgroundColor(), green);
}

TEST(CUIButton, DrawsARoundedFillWithItsTitleAndAShadowDownAndRight) {
    registerHostFonts();
    auto window = UIWindow::make({200, 100}, 1);
    window->setBackgroundColor(UIColor::whiteColor());
    // Placed by the constraints below, the button spans x 20 to 150 and y 20 to 70 at one pixel
    // per point.
    auto button = CUIButton::makeWithTitle("Allow", UIHelper::instance().mainColor);
    window->addSubview(button);
    NSLayoutConstraint::activateConstraints({
        button->leftAnchor().constraintEqualToAnchor(window->leftAnchor(), 20),
        button->topAnchor().constraintEqualToAnchor(window->topAnchor(), 20),
        button->widthAnchor().constraintEqualToConstant(130),
        button->heightAnchor().constraintEqualToConstant(50),
    });

    auto image = Renderer::render(*window);

    const auto main = rgba(65, 100, 236);
    // (25, 45) is inside the fill at mid-height but left of where the title is drawn.
    EXPECT_TRUE(pixelNear(*image, 25, 45, main, 1));                // left of the title
    // The exact corner pixel stays white because the 10-point corner radius rounds it off.
    EXPECT_TRUE(pixelNear(*image, 20, 20, rgba(255, 255, 255), 1)); // rounded corner
    // The shadow shows right of and below the button, not above it.
    EXPECT_LT(image->pixel(155, 60).r, 250);
    // (100, 75) lies 5 points below the bottom edge, inside the downward shadow.
    EXPECT_LT(image->pixel(100, 75).r, 250);
    // (100, 12) lies 8 points above the top edge, where the downward offset leaves the window pure
    // white.
    EXPECT_TRUE(pixelNear(*image, 100, 12, rgba(255, 255, 255), 1));
    // White title pixels on the fill.
    int white = 0;
    // Scans x 40 to 129 and y 30 to 59 inside the fill, counting exactly white pixels; more than
    // 20 shows the title was drawn.
    for (std::size_t x = 40; x < 130; ++x) {
        for (std::size_t y = 30; y < 60; ++y) {
            white += image->pixel(x, y) == rgba(255, 255, 255);
        }
    }
    EXPECT_GT(white, 20);
}

TEST(CUIButton, WithoutTheHostsFontTheTitleShowsTheDefaultFont) {
    // A fresh process keeps the font unregistered even though other tests register it.
    inFreshProcess([] {
        auto button = CUIButton::makeWithTitle("Allow", UIColor::blackColor());

        // The font helper returns null without the host font, so the button keeps the default
        // font.
        EXPECT_EQ(Fonts::Semibold::twenty(), nullptr);
        EXPECT_EQ(button->titleLabel()->font()->fontName(), UIFont::defaultFont()->fontName());
        EXPECT_EQ(button->titleLabel()->font()->pointSize(), 17);
    });
}
