/*
 * Checks TextLayout's measuring and drawing, drawing onto a real cairo ARGB32 canvas. Sizes are
 * compared across fonts, widths and line limits. Drawn text is located by scanning for pixels with
 * nonzero alpha, and Ink collects their bounds. Canvas owns the surface and context and can scale
 * drawing to mimic a denser screen. Heights are compared with oneLineHeight instead of fixed
 * numbers, so the tests don't depend on one font's metrics. The last test measures from four
 * threads at once and counts answers that differ.
 */
#include "Platform/UIKit/Support/TestFonts.hpp"

#include <UIKit/Text/TextLayout.hpp>

#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

// An infinite width means no line is ever broken for width, so only newlines start new lines.
constexpr CGFloat kNoWrap = std::numeric_limits<CGFloat>::infinity();
const std::string kSentence = "The quick brown fox jumps over the lazy dog and runs far away";

// Pixel bounds of everything drawn, in device pixels; empty when nothing was drawn.
struct Ink {
    // The minimums start above any canvas coordinate and the maximums at -1, so the first inked
    // pixel sets all four. maxX stays -1 while nothing is inked, which is what empty() tests.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool empty() const { return maxX < 0; }
    // The +1 is needed because max is inclusive. Ink on pixels 10 to 19 spans edges 10 to 20,
    // giving a midpoint of 15.
    double midX() const { return (minX + maxX + 1) / 2.0; }
    double midY() const { return (minY + maxY + 1) / 2.0; }
    int height() const { return maxY - minY + 1; }
    int width() const { return maxX - minX + 1; }
};

// A transparent canvas to draw text on.
class Canvas {
public:
    Canvas(int width, int height, double scale = 1)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cr_(cairo_create(surface_)) {
        // After scaling, the text is laid out in points while ink() still reports device pixels.
        // At scale 3, a 40-point-wide rectangle covers 120 pixels.
        cairo_scale(cr_, scale, scale);
    }
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    cairo_t* context() const { return cr_; }

    Ink ink() {
        // Pending drawing must be flushed into the buffer before its bytes are read directly.
        cairo_surface_flush(surface_);
        Ink ink;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                if (alphaAt(x, y) > 0) {
                    ink.minX = std::min(ink.minX, x);
                    ink.maxX = std::max(ink.maxX, x);
                    ink.minY = std::min(ink.minY, y);
                    ink.maxY = std::max(ink.maxY, y);
                }
            }
        }
        return ink;
    }
    // Premultiplied ARGB of one pixel.
    uint32_t pixel(int x, int y) const {
        // Rows are stride bytes apart, which can exceed width * 4, so the row address uses the
        // stride. A pixel is then read as one native 32-bit word with alpha in the top byte, so
        // opaque red reads 0xFFFF0000.
        auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    int alphaAt(int x, int y) const { return pixel(x, y) >> 24; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

CGFloat oneLineHeight(const std::shared_ptr<UIFont>& font) {
    // "Hg" has both an ascender and a descender, so its unwrapped height is that of one full line.
    return TextLayout::measure("Hg", font, kNoWrap, 1).height;
}

} // namespace

TEST(TextLayout, EmptyTextHasSizeZero) {
    // Empty text is zero-sized even with a null font and with either a zero or a positive line
    // limit.
    EXPECT_EQ(TextLayout::measure("", nullptr, kNoWrap, 0), (CGSize{0, 0}));
    EXPECT_EQ(TextLayout::measure("", nullptr, 100, 1), (CGSize{0, 0}));
}

TEST(TextLayout, NoFontMeasuresWithTheDefaultFont) {
    // A null font must measure exactly like defaultFont, and that font must be larger than 12
    // points.
    auto none = TextLayout::measure("Hello world", nullptr, kNoWrap, 1);

    auto fallback = TextLayout::measure("Hello world", UIFont::defaultFont(), kNoWrap, 1);
    auto smaller = TextLayout::measure("Hello world", UIFont::systemFontOfSize(12), kNoWrap, 1);

    EXPECT_EQ(none, fallback);
    EXPECT_GT(none.width, smaller.width);
    EXPECT_GT(none.height, smaller.height);
}

TEST(TextLayout, OneLineIsAboutAsHighAsTheFontSizeAndInWholePoints) {
    // For each size, the line must be at least the font size and at most 1.5 times it. Both
    // dimensions must be whole numbers, so a width that ceil would change fails.
    for (CGFloat size : {12.0, 17.0, 20.0, 24.0}) {
        auto measured = TextLayout::measure("Hello", UIFont::systemFontOfSize(size), kNoWrap, 0);

        EXPECT_GE(measured.height, size) << size;
        EXPECT_LE(measured.height, size * 1.5) << size;
        EXPECT_EQ(measured.width, std::ceil(measured.width));
        EXPECT_EQ(measured.height, std::ceil(measured.height));
    }
}

TEST(TextLayout, TheFontsFaceIsUsed) {
    registerJosefinSans();
    auto regular = UIFont::fontWithName("JosefinSans-Regular", 20);
    auto semibold = UIFont::fontWithName("JosefinSans-SemiBold", 20);

    // The same text is measured in two weights of one family and in the system font. SemiBold must
    // be wider, and Regular must differ from the system face.
    auto regularSize = TextLayout::measure("Would you like to proceed ?", regular, kNoWrap, 1);
    auto semiboldSize = TextLayout::measure("Would you like to proceed ?", semibold, kNoWrap, 1);
    auto systemSize =
        TextLayout::measure("Would you like to proceed ?", UIFont::systemFontOfSize(20), kNoWrap, 1);

    EXPECT_LT(regularSize.width, semiboldSize.width);
    EXPECT_NE(regularSize.width, systemSize.width);
}

TEST(TextLayout, LinesWrapAtTheMaximumWidth) {
    auto font = UIFont::systemFontOfSize(17);
    auto line = oneLineHeight(font);

    auto wide = TextLayout::measure(kSentence, font, kNoWrap, 0);
    auto narrow = TextLayout::measure(kSentence, font, 120, 0);
    // A single word wider than 60 points must still be broken, giving at least two lines.
    auto longWord = TextLayout::measure("Supercalifragilisticexpialidocious", font, 60, 0);

    EXPECT_EQ(wide.height, line);
    EXPECT_GT(wide.width, 120);
    EXPECT_LE(narrow.width, 120);
    // The "- 1" allows for rounding. At 120 points the sentence must take at least four lines.
    EXPECT_GE(narrow.height, 4 * line - 1);
    EXPECT_LE(longWord.width, 60);
    EXPECT_GE(longWord.height, 2 * line - 1);
}

TEST(TextLayout, NumberOfLinesLimitsTheLines) {
    auto font = UIFont::systemFontOfSize(17);
    auto line = oneLineHeight(font);
    auto all = TextLayout::measure(kSentence, font, 120, 0);
    struct Case {
        const char* text;
        CGFloat width;
        int numberOfLines;
        CGFloat expectedHeight;
    };
    // A limit of 0 means no limit, and 99 exceeds the sentence's line count, so both give the full
    // height. Hard newlines also count against the limit.
    const Case cases[] = {
        {kSentence.c_str(), 120, 1, line},
        {kSentence.c_str(), 120, 2, 2 * line},
        {kSentence.c_str(), 120, 0, all.height},
        {kSentence.c_str(), 120, 99, all.height},
        {"first\nsecond\nthird", kNoWrap, 1, line},
        {"first\nsecond\nthird", kNoWrap, 2, 2 * line},
        {"first\nsecond\nthird", kNoWrap, 0, 3 * line},
    };

    for (const auto& c : cases) {
        auto size = TextLayout::measure(c.text, font, c.width, c.numberOfLines);

        EXPECT_NEAR(size.height, c.expectedHeight, 1) << c.text << " lines " << c.numberOfLines;
        // Unwrapped cases have no width to compare with, so 1000 points serves as a loose upper
        // bound.
        EXPECT_LE(size.width, std::isfinite(c.width) ? c.width : 1000);
    }
}

TEST(TextLayout, DrawsInTheColourInsideTheRect) {
    Canvas canvas(200, 60);
    auto red = UIColor::colorWithRGBA(1, 0, 0);

    // The rect spans x from 20 to 180 and y from 10 to 50, and every inked pixel must fall inside
    // it.
    TextLayout::draw(canvas.context(), "Hello", UIFont::systemFontOfSize(20), red, CGRect(20, 10, 160, 40),
                     NSTextAlignment::left, 1);
    Ink ink = canvas.ink();

    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.minX, 20);
    EXPECT_LE(ink.maxX, 180);
    EXPECT_GE(ink.minY, 10);
    EXPECT_LE(ink.maxY, 50);
    // Only fully opaque pixels are checked, because anti-aliased edge pixels are premultiplied and
    // never equal 0xFFFF0000. Requiring more than 20 of them keeps the colour check from passing
    // vacuously.
    int opaque = 0;
    for (int y = ink.minY; y <= ink.maxY; ++y) {
        for (int x = ink.minX; x <= ink.maxX; ++x) {
            if (canvas.alphaAt(x, y) == 255) {
                ++opaque;
                EXPECT_EQ(canvas.pixel(x, y), 0xFFFF0000u);
            }
        }
    }
    EXPECT_GT(opaque, 20);
}

TEST(TextLayout, NoColourDrawsBlack) {
    Canvas canvas(200, 60);

    // With a null font and a null colour, the opaque pixels must be premultiplied opaque black.
    TextLayout::draw(canvas.context(), "Hello", nullptr, nullptr, CGRect(0, 0, 200, 60),
                     NSTextAlignment::center, 1);
    Ink ink = canvas.ink();

    ASSERT_FALSE(ink.empty());
    for (int y = ink.minY; y <= ink.maxY; ++y) {
        for (int x = ink.minX; x <= ink.maxX; ++x) {
            if (canvas.alphaAt(x, y) == 255) {
                EXPECT_EQ(canvas.pixel(x, y), 0xFF000000u);
            }
        }
    }
}

TEST(TextLayout, AlignsHorizontallyAndCentresVertically) {
    const CGRect rect(10, 10, 280, 80);
    struct Case {
        NSTextAlignment alignment;
        const char* name;
    };
    // natural falls through to the default branch, so it is expected to start at the left edge
    // like left.
    const Case cases[] = {{NSTextAlignment::left, "left"},
                          {NSTextAlignment::natural, "natural"},
                          {NSTextAlignment::center, "center"},
                          {NSTextAlignment::right, "right"}};

    for (const auto& c : cases) {
        Canvas canvas(300, 100);

        TextLayout::draw(canvas.context(), "Allow", UIFont::systemFontOfSize(20), nullptr, rect, c.alignment,
                         1);
        Ink ink = canvas.ink();

        ASSERT_FALSE(ink.empty()) << c.name;
        EXPECT_NEAR(ink.midY(), rect.midY(), 4) << c.name;
        switch (c.alignment) {
        case NSTextAlignment::center:
            EXPECT_NEAR(ink.midX(), rect.midX(), 2) << c.name;
            break;
        case NSTextAlignment::right:
            // maxX + 1 is the right edge of the last inked pixel, which is compared with the
            // rect's right edge at 290.
            EXPECT_NEAR(ink.maxX + 1, rect.maxX(), 3) << c.name;
            break;
        default:
            EXPECT_NEAR(ink.minX, rect.minX(), 3) << c.name;
        }
    }
}

TEST(TextLayout, DrawingAtThreeTimesTheScaleBreaksLinesAsMeasured) {
    auto font = UIFont::systemFontOfSize(17);
    auto size = TextLayout::measure(kSentence, font, 120, 0);
    // Both canvases are sized from the measured size, and the triple one is three times larger in
    // each direction. The same point rect is drawn into each. If the lines broke differently at
    // 3x, the ink scaled back by 3 would differ from the 1x ink by more than 2 pixels.
    Canvas single(static_cast<int>(size.width), static_cast<int>(size.height));
    Canvas triple(static_cast<int>(size.width) * 3, static_cast<int>(size.height) * 3, 3);

    CGRect rect(CGPoint{0, 0}, size);
    TextLayout::draw(single.context(), kSentence, font, nullptr, rect, NSTextAlignment::left, 0);
    TextLayout::draw(triple.context(), kSentence, font, nullptr, rect, NSTextAlignment::left, 0);
    Ink one = single.ink();
    Ink three = triple.ink();

    ASSERT_FALSE(one.empty());
    EXPECT_NEAR(three.height() / 3.0, one.height(), 2);
    EXPECT_NEAR(three.width() / 3.0, one.width(), 2);
    // The ink must reach into the last measured line, which shows that every measured line was
    // drawn.
    EXPECT_GE(one.height(), size.height - oneLineHeight(font));
}

TEST(TextLayout, DrawingKeepsOnlyTheLinesThatFitTheRect) {
    auto font = UIFont::systemFontOfSize(17);
    auto line = oneLineHeight(font);
    Canvas full(120, 200);
    Canvas clipped(120, 200);

    TextLayout::draw(full.context(), kSentence, font, nullptr, CGRect(0, 0, 120, 200), NSTextAlignment::left,
                     0);
    // A rect 1.5 lines tall at y = 80 holds only one whole line. The ink must therefore be at most
    // one line high, while the full draw spans more than three.
    TextLayout::draw(clipped.context(), kSentence, font, nullptr, CGRect(0, 80, 120, line * 1.5),
                     NSTextAlignment::left, 0);
    Ink all = full.ink();
    Ink fitted = clipped.ink();

    ASSERT_FALSE(fitted.empty());
    EXPECT_GT(all.height(), 3 * line);
    EXPECT_LE(fitted.height(), line);
}

TEST(TextLayout, MeasuringFromSeveralThreadsGivesOneAnswer) {
    auto font = UIFont::systemFontOfSize(17);
    auto expected = TextLayout::measure(kSentence, font, 150, 0);
    // All four threads increment this counter, so it is atomic. The threads capture font and
    // expected by reference, which is why every thread is joined before the count is read.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (TextLayout::measure(kSentence, font, 150, 0) != expected) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(wrong.load(), 0);
}
