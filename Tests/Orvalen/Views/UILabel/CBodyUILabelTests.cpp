/*
 * Tests check that CBodyUILabel's plain, frame and coder initialisers apply the full body style,
 * while the colour-and-font initialiser sets only font and colour and leaves the label's other
 * defaults as they are. `expectBodyStyle` gathers the style checks for each construction path. A
 * layout test shows the zero line count lets the label grow to fit wrapped text, and a
 * fresh-process test covers the fallback to the default font when the host font is not registered.
 */
#include "Orvalen/Support/FreshProcess.hpp"
#include "Orvalen/Support/HostFonts.hpp"

#include "Orvalen/Views/UILabel/CBodyUILabel.hpp"

#include <UIKit/Text/TextLayout.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace {
void expectBodyStyle(const std::shared_ptr<CBodyUILabel>& label, const std::string& how) {
    ASSERT_NE(label, nullptr) << how;
    EXPECT_FALSE(label->translatesAutoresizingMaskIntoConstraints()) << how;
    EXPECT_EQ(label->font()->fontName(), "JosefinSans-Regular") << how;
    EXPECT_EQ(label->font()->pointSize(), 18) << how;
    EXPECT_EQ(label->textAlignment(), NSTextAlignment::center) << how;
    EXPECT_EQ(*label->textColor(), *UIColor::grayColor()) << how;
    // Zero lines means no line limit, which lets the label wrap.
    EXPECT_EQ(label->numberOfLines(), 0) << how;
}
} // namespace

TEST(CBodyUILabel, EveryInitialiserButTheColourAndFontOneAppliesTheStyle) {
    registerHostFonts();
    auto coder = NSCoder::decoding();
    auto failing = NSCoder::failing();

    auto plain = CBodyUILabel::make();
    auto framed = UIView::make<CBodyUILabel>({0, 0, 100, 30});
    auto decoded = UIView::makeWithCoder<CBodyUILabel>(coder);

    expectBodyStyle(plain, "plain");
    expectBodyStyle(framed, "frame");
    expectBodyStyle(decoded, "coder");
    EXPECT_EQ(UIView::makeWithCoder<CBodyUILabel>(failing), nullptr);
}

TEST(CBodyUILabel, ColourAndFontInitialiserSetsOnlyThoseTwo) {
    registerHostFonts();

    auto label = CBodyUILabel::makeWithTextColor();

    EXPECT_EQ(label->font(), Fonts::Regular::eighteen());
    EXPECT_EQ(*label->textColor(), *UIColor::grayColor());
    // Natural alignment, one line and autoresizing translation stay at the label defaults because
    // this initialiser does not touch them.
    EXPECT_EQ(label->textAlignment(), NSTextAlignment::natural);
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_TRUE(label->translatesAutoresizingMaskIntoConstraints());
}

TEST(CBodyUILabel, WrapsOverAsManyLinesAsTheTextNeeds) {
    registerHostFonts();
    const std::string text =
        "We would like to access the camera of your phone to be able to take your picture";
    auto window = UIWindow::make({320, 400}, 1);
    auto label = CBodyUILabel::make();
    window->addSubview(label);
    label->setText(text);
    NSLayoutConstraint::activateConstraints({
        label->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 50),
        label->trailingAnchor().constraintEqualToAnchor(window->trailingAnchor(), -50),
        label->topAnchor().constraintEqualToAnchor(window->topAnchor(), 20),
    });

    window->layoutIfNeeded();

    // The height of a single unconstrained line in the body font.
    CGFloat oneLine =
        TextLayout::measure("Hg", Fonts::Regular::eighteen(), std::numeric_limits<CGFloat>::infinity(), 1)
            .height;
    // 320 points minus 50 on each side leaves 220.
    EXPECT_EQ(label->frame().size.width, 220);
    EXPECT_EQ(label->frame().size.height,
              TextLayout::measure(text, Fonts::Regular::eighteen(), 220, 0).height);
    // The text needs at least three lines at this width; the minus 1 allows for rounding.
    EXPECT_GE(label->frame().size.height, 3 * oneLine - 1);
}

TEST(CBodyUILabel, WithoutTheHostsFontItShowsTheDefaultFont) {
    // A fresh process keeps the host font unregistered, so the font helper returns null.
    inFreshProcess([] {
        auto label = CBodyUILabel::make();

        EXPECT_EQ(Fonts::Regular::eighteen(), nullptr);
        EXPECT_EQ(label->font()->fontName(), UIFont::defaultFont()->fontName());
        EXPECT_EQ(label->font()->pointSize(), 17);
    });
}
