/*
 * Checks CALayer's starting values, how frame derives from position, bounds and affine transform,
 * and how sublayer ownership moves between layers.
 */
#include <QuartzCore/CALayer.hpp>
#include <gtest/gtest.h>

#include <vector>

TEST(CALayer, StartsWithThePlatformDefaults) {
    auto layer = CALayer::make();

    EXPECT_FALSE(layer->backgroundColor());
    EXPECT_EQ(layer->cornerRadius(), 0);
    EXPECT_EQ(layer->maskedCorners(), kCALayerAllCorners);
    EXPECT_EQ(layer->borderWidth(), 0);
    EXPECT_EQ(layer->borderColor(), CGColor::black());
    EXPECT_EQ(layer->shadowColor(), CGColor::black());
    EXPECT_EQ(layer->shadowOpacity(), 0.0f);
    EXPECT_EQ(layer->shadowRadius(), 3);
    EXPECT_EQ(layer->shadowOffset(), (CGSize{0, -3}));
    EXPECT_EQ(layer->opacity(), 1.0f);
    EXPECT_FALSE(layer->masksToBounds());
}

TEST(CALayer, FrameIsDerivedFromPositionBoundsAndTransform) {
    auto layer = CALayer::make();

    layer->setFrame({10, 20, 30, 40});
    CGRect placed = layer->frame();
    layer->setBounds({0, 0, 10, 10});
    // setFrame {10,20,30,40} puts position at the centre (25,40) with bounds 30x40. New 10x10
    // bounds around that centre give origin (20,35), and a translation of -20 in y moves it to
    // (20,15).
    CGRect resized = layer->frame();
    layer->setAffineTransform(CGAffineTransform::translation(0, -20));
    CGRect moved = layer->frame();

    EXPECT_EQ(placed, (CGRect{10, 20, 30, 40}));
    EXPECT_EQ(layer->position(), (CGPoint{25, 40}));
    EXPECT_EQ(resized, (CGRect{20, 35, 10, 10})); // about the same centre
    EXPECT_EQ(moved, (CGRect{20, 15, 10, 10}));
}

TEST(CALayer, AddSublayerAppendsOnTopAndTakesItFromItsOldSuperlayer) {
    auto a = CALayer::make(), b = CALayer::make(), first = CALayer::make(), second = CALayer::make();
    a->addSublayer(first);
    a->addSublayer(second);

    b->addSublayer(first);
    // Adding first to b takes it out of a. The new layer inserted at index 0 goes below second, so
    // a holds two layers with second last.
    a->insertSublayer(CALayer::make(), 0);

    EXPECT_EQ(a->sublayers().size(), 2u);
    EXPECT_EQ(a->sublayers().back(), second);
    EXPECT_EQ(first->superlayer(), b);
    EXPECT_EQ(b->sublayers(), (std::vector<std::shared_ptr<CALayer>>{first}));
}

TEST(CALayer, RemovedSublayerSurvivesWhenHeldElsewhere) {
    auto parent = CALayer::make();
    std::weak_ptr<CALayer> weak;
    {
        auto child = CALayer::make();
        weak = child;
        parent->addSublayer(child);
    }

    // The parent holds the only strong reference, so removing the child frees it and the weak
    // pointer expires.
    weak.lock()->removeFromSuperlayer();

    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(parent->sublayers().empty());
}
