/*
 * Draws into small CGImage bitmaps through CGContext and reads single pixels back to pin down its
 * rules. These cover exact rectangle fills with opaque black by default, non-zero winding, a
 * one-unit stroke centred on the path, graphics state saved and restored as a stack, transforms
 * applied to later drawing, copy blending confined to the shape, and how masks and images are laid
 * in. Canvas declares the image before the context, so the image is built first and outlives the
 * context that draws into it.
 */
#include "Platform/UIKit/Support/PixelTesting.hpp"

#include <CoreGraphics/CGContext.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {
struct Canvas {
    std::shared_ptr<CGImage> image;
    std::unique_ptr<CGContext> context;
    explicit Canvas(std::size_t w = 10, std::size_t h = 10)
        : image(CGImage::make(w, h)), context(std::make_unique<CGContext>(*image)) {}
    CGImage::Pixel at(std::size_t x, std::size_t y) { return image->pixel(x, y); }
};
} // namespace

TEST(CGContext, FillRectIsExactAndDefaultsToOpaqueBlack) {
    Canvas c;

    // The rect covers pixels 2 to 5 in each direction; (6,6) and (1,2) lie just outside and stay
    // transparent.
    c.context->fillRect({2, 2, 4, 4});

    EXPECT_EQ(c.at(2, 2), rgba(0, 0, 0));
    EXPECT_EQ(c.at(5, 5), rgba(0, 0, 0));
    EXPECT_EQ(c.at(6, 6).a, 0);
    EXPECT_EQ(c.at(1, 2).a, 0);
}

TEST(CGContext, FillPathUsesTheNonZeroRule) {
    Canvas c;
    c.context->setFillColor(1, 0, 0, 1);
    // Two squares wound the same way overlap in (4..6, 4..6): non-zero fills it,
    // even-odd would leave it empty.
    for (CGFloat o : {2.0, 4.0}) {
        c.context->moveTo(o, o);
        c.context->addLineTo(o + 4, o);
        c.context->addLineTo(o + 4, o + 4);
        c.context->addLineTo(o, o + 4);
        c.context->closePath();
    }

    c.context->fillPath();

    EXPECT_EQ(c.at(5, 5), rgba(255, 0, 0));
    EXPECT_EQ(c.at(3, 3), rgba(255, 0, 0));
    // Filling consumes the current path.
    EXPECT_TRUE(c.context->isPathEmpty());
}

TEST(CGContext, StrokeRectUsesTheDefaultLineWidthOfOne) {
    Canvas c;
    c.context->setStrokeColor(0, 0, 1, 0.5);

    // A width-1 line centred on x = 2.5 covers exactly pixel column 2, and the right edge at 2.5 +
    // 5 = 7.5 covers column 7; half alpha reads back as 128, within 1.
    c.context->strokeRect({2.5, 2.5, 5, 5});

    EXPECT_EQ(c.context->lineWidth(), 1);
    EXPECT_TRUE(pixelNear(*c.image, 2, 5, rgba(0, 0, 255, 128), 1));
    EXPECT_TRUE(pixelNear(*c.image, 7, 5, rgba(0, 0, 255, 128), 1));
    EXPECT_EQ(c.at(5, 5).a, 0);
    EXPECT_EQ(c.at(1, 5).a, 0);
}

TEST(CGContext, RestoreBringsBackColoursLineWidthBlendModeAndClip) {
    Canvas c;
    c.context->saveGState();
    c.context->setFillColor(1, 0, 0, 1);
    c.context->setLineWidth(4);
    c.context->setBlendMode(CGBlendMode::copy);
    // All four changes come after the save, so restore must undo every one; a surviving 1x1 clip
    // would keep the fill off (4,4).
    c.context->clipToRect({0, 0, 1, 1});

    c.context->restoreGState();
    c.context->fillRect({4, 4, 2, 2});

    EXPECT_EQ(c.context->fillColor(), CGColor::black());
    EXPECT_EQ(c.context->lineWidth(), 1);
    EXPECT_EQ(c.context->blendMode(), CGBlendMode::normal);
    EXPECT_EQ(c.at(4, 4), rgba(0, 0, 0));
}

TEST(CGContext, TranslateAndScaleMoveWhatIsDrawn) {
    Canvas c;

    c.context->translateBy(2, 3);
    c.context->scaleBy(2, 2);
    // The scale applies first, then the translation: the unit square becomes (2,3) to (4,5),
    // covering pixels 2 and 3 across and 3 and 4 down.
    c.context->fillRect({0, 0, 1, 1});

    EXPECT_EQ(c.at(2, 3), rgba(0, 0, 0));
    EXPECT_EQ(c.at(3, 4), rgba(0, 0, 0));
    EXPECT_EQ(c.at(4, 3).a, 0);
    EXPECT_EQ(c.at(1, 3).a, 0);
}

TEST(CGContext, CopyBlendModeReplacesWhatIsThereInsideTheShapeOnly) {
    Canvas c;
    c.context->setFillColor(1, 0, 0, 1);
    c.context->fillRect({0, 0, 10, 10});

    c.context->setBlendMode(CGBlendMode::copy);
    c.context->setFillColor(0, 1, 0, 0.5);
    // Copy writes the half-transparent green as it is, without blending it over the red, and only
    // inside the left half.
    c.context->fillRect({0, 0, 5, 10});

    EXPECT_TRUE(pixelNear(*c.image, 2, 2, rgba(0, 255, 0, 128), 1));
    EXPECT_EQ(c.at(7, 2), rgba(255, 0, 0));
}

// The mask's top row is opaque, its bottom row transparent.
TEST(CGContext, ClipToMaskLaysTheImageInWithItsFirstRowAtMaxY) {
    auto mask = CGImage::make(1, 2);
    {
        CGContext m(*mask);
        m.fillRect({0, 0, 1, 1});
    }
    struct Case {
        bool flipped;
        bool topFilled;
    };
    // A context flipped first (translate by the height, scale y by -1), as platform code
    // does before clipping, shows the mask upright.
    for (Case k : std::vector<Case>{{false, false}, {true, true}}) {
        Canvas c;
        if (k.flipped) {
            c.context->translateBy(0, 10);
            c.context->scaleBy(1, -1);
        }

        c.context->clipToMask({0, 0, 10, 10}, *mask);
        c.context->setFillColor(1, 1, 1, 1);
        c.context->fillRect({0, 0, 10, 10});

        EXPECT_EQ(c.at(5, 1).a, k.topFilled ? 255 : 0) << "flipped " << k.flipped;
        EXPECT_EQ(c.at(5, 8).a, k.topFilled ? 0 : 255) << "flipped " << k.flipped;
    }
}

TEST(CGContext, ClipToMaskEndsWithRestore) {
    auto mask = CGImage::make(1, 1); // transparent: hides everything
    Canvas c;
    c.context->saveGState();
    // A fully transparent mask blocks the fill; only restoring the saved state removes the mask,
    // after which the same fill paints black.
    c.context->clipToMask({0, 0, 10, 10}, *mask);
    c.context->fillRect({0, 0, 10, 10});
    EXPECT_EQ(c.at(5, 5).a, 0);

    c.context->restoreGState();
    c.context->fillRect({0, 0, 10, 10});

    EXPECT_EQ(c.at(5, 5), rgba(0, 0, 0));
}

TEST(CGContext, DrawImageUprightKeepsTheFirstRowOnTop) {
    auto source = CGImage::make(1, 2);
    {
        CGContext s(*source);
        s.setFillColor(1, 0, 0, 1);
        s.fillRect({0, 0, 1, 1});
    }
    Canvas c;

    // Unlike clipToMask on an unflipped context, this puts the first, red row at the top of the
    // canvas.
    c.context->drawImageUpright({0, 0, 10, 10}, *source);

    EXPECT_EQ(c.at(5, 1), rgba(255, 0, 0));
    EXPECT_EQ(c.at(5, 8).a, 0);
}
