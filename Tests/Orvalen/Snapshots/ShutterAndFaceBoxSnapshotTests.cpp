#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"
#include "Orvalen/Views/UIView/FaceView.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Support/TestClock.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

// A small screen: a blue "preview" with the shutter at the bottom and a face box over
// it, rendered at scale 3 and written to PNG.
TEST(ShutterAndFaceBoxSnapshot, RendersRingDiscGapAndBoxOverThePreview) {
    auto window = UIWindow::make({200, 200}, 3);
    window->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1));
    auto shutter = CameraCaptureButtonView::make();
    shutter->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(shutter);
    NSLayoutConstraint::activateConstraints({
        shutter->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor()),
        shutter->bottomAnchor().constraintEqualToAnchor(window->bottomAnchor(), -20),
        shutter->heightAnchor().constraintEqualToConstant(70),
        shutter->widthAnchor().constraintEqualToConstant(70),
    });
    auto face = FaceView::make({20, 10, 160, 90});
    window->addSubview(face);
    face->setBoundingBox({40, 20, 80, 50});
    face->setNeedsDisplay();

    auto image = Renderer::render(*window);
    std::string error;
    ASSERT_TRUE(image->writePNG(snapshotPath("shutter-and-face-box.png"), &error)) << error;

    ASSERT_EQ(image->width(), 600u);
    ASSERT_EQ(shutter->frame(), (CGRect{65, 110, 70, 70}));
    // Centre of the shutter at (100, 145) points = (300, 435) pixels.
    EXPECT_TRUE(pixelNear(*image, 300, 435, rgba(255, 255, 255)));              // disc
    EXPECT_TRUE(pixelNear(*image, 300 + 3 * 30, 435, rgba(0, 0, 255)));         // gap, radius 30
    EXPECT_TRUE(pixelNear(*image, 300 + 3 * 33 + 1, 435, rgba(255, 255, 255))); // ring, radius 33.5
    EXPECT_TRUE(pixelNear(*image, 300 + 3 * 36, 435, rgba(0, 0, 255)));         // outside
    // Face box: the view at (20, 10), the box at (40, 20) inside it: left edge x = 60 pt.
    EXPECT_TRUE(pixelNear(*image, 3 * 60, 3 * 50, rgba(0, 0, 128), 2));
    EXPECT_TRUE(pixelNear(*image, 3 * 100, 3 * 50, rgba(0, 0, 255)));
}
