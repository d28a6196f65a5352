/*
 * Tests for CHeaderUILabel check the styled initialisers, the colour-and-font initialiser,
 * single-line layout under constraints and the fallback to the default font. `expectHeaderStyle`
 * gathers the style checks for each construction path. The colour-and-font initialiser is tried
 * both with its defaults and with explicit nulls, showing a null font falls back to the 17-point
 * default while the text colour stays black.
 */
#include "Orvalen/Support/FreshProcess.hpp"
#include "Orvalen/Support/HostFonts.hpp"

#include "Orvalen/Views/UILabel/CHeaderUILabel.hpp"

#include <UIKit/Text/TextLayout.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace {
void expectHeaderStyle(const std::shared_ptr<CHeaderUILabel>& label, const std::string& how) {
    ASSERT_NE(label, nullptr) << how;
    EXPECT_FALSE(label->translatesAutoresizingMaskIntoConstraints()) << how;
    EXPECT_EQ(label->font()->fontName(), "JosefinSans-SemiBold") << how;
    EXPECT_EQ(label->font()->pointSize(), 20) << how;
    EXPECT_EQ(label->textAlignment(), NSTextAlignment::center) << how;
    EXPECT_EQ(*label->textColor(), *UIColor::blackColor()) << how;
    EXPECT_EQ(label->numberOfLines(), 1) << how;
}
} // namespace

TEST(CHeaderUILabel, EveryInitialiserButTheColourAndFontOneAppliesTheStyle) {
    registerHostFonts();
    // The decoded frame (1, 2, 30, 40) is checked later to show styling leaves it untouched.
    auto coder = NSCoder::decoding({1, 2, 30, 40});

    auto plain = CHeaderUILabel::make();
    auto framed = UIView::make<CHeaderUILabel>({0, 0, 100, 30});
    auto decoded = UIView::makeWithCoder<CHeaderUILabel>(coder);
    auto failing = NSCoder::failing();

    expectHeaderStyle(plain, "plain");
    expectHeaderStyle(framed, "frame");
    expectHeaderStyle(decoded, "coder");
    EXPECT_EQ(plain->frame(), CGRectZero);
    EXPECT_EQ(decoded->frame(), (CGRect{1, 2, 30, 40}));
    EXPECT_EQ(UIView::makeWithCoder<CHeaderUILabel>(failing), nullptr);
}

TEST(CHeaderUILabel, ColourAndFontInitialiserSetsOnlyThoseTwo) {
    registerHostFonts();

    auto defaults = CHeaderUILabel::makeWithTextColor();
    // Null for both arguments: the font falls back to the default, and the text colour still reads
    // black.
    auto absent = CHeaderUILabel::makeWithTextColor(nullptr, nullptr);

    EXPECT_EQ(defaults->font(), Fonts::Semibold::twenty());
    EXPECT_EQ(*defaults->textColor(), *UIColor::blackColor());
    EXPECT_EQ(defaults->textAlignment(), NSTextAlignment::natural);
    EXPECT_EQ(defaults->numberOfLines(), 1);
    EXPECT_TRUE(defaults->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(defaults->frame(), CGRectZero);
    EXPECT_EQ(absent->font()->fontName(), UIFont::defaultFont()->fontName());
    EXPECT_EQ(absent->font()->pointSize(), 17);
    EXPECT_EQ(*absent->textColor(), *UIColor::blackColor());
}

TEST(CHeaderUILabel, ShowsItsTextOnOneLineLaidOutByConstraints) {
    registerHostFonts();
    auto window = UIWindow::make({300, 200}, 1);
    auto label = CHeaderUILabel::make();
    window->addSubview(label);
    // A long sentence, so the height check below shows the label stays on one line rather than
    // wrapping.
    label->setText("Hello, Make sure to face the camera so that te application detect your face");
    NSLayoutConstraint::activateConstraints({
        label->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 20),
        label->trailingAnchor().constraintEqualToAnchor(window->trailingAnchor(), -20),
        label->topAnchor().constraintEqualToAnchor(window->topAnchor(), 20),
    });

    window->layoutIfNeeded();

    // 300 points minus 20 on each side leaves 260.
    EXPECT_EQ(label->frame().size.width, 260);
    // The height equals one unwrapped line of the header font, whatever the length of the text.
    EXPECT_EQ(label->frame().size.height, TextLayout::measure("Hg", Fonts::Semibold::twenty(),
                                                              std::numeric_limits<CGFloat>::infinity(), 1)
                                              .height);
}

TEST(CHeaderUILabel, WithoutTheHostsFontItShowsTheDefaultFont) {
    // A fresh process keeps the host font unregistered, so the label falls back to the default
    // font at 17 points.
    inFreshProcess([] {
        auto label = CHeaderUILabel::make();

        EXPECT_EQ(Fonts::Semibold::twenty(), nullptr);
        EXPECT_EQ(label->font()->fontName(), UIFont::defaultFont()->fontName());
        EXPECT_EQ(label->font()->pointSize(), 17);
    });
}
