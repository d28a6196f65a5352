/*
 * Checks setImageColor, which shows an image view's image as a template in a given colour. A 20 x
 * 20 window with a blue background holds an image view whose image is black in its left half.
 * Rendering the window and sampling x 5 and x 15 shows the tint where the image has alpha and the
 * window's blue where it does not. A second test covers a view with no image.
 */
#include "Orvalen/Extentions/UIImageView+Ext.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"
#include "Platform/UIKit/Support/TestImages.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

namespace {
// A 20 x 20 image view showing a black square in its left half, in a blue window.
struct Screen {
    std::shared_ptr<UIWindow> window = UIWindow::make({20, 20}, 1);
    std::shared_ptr<UIImageView> view = UIImageView::makeWithImage(
        UIImage::imageWithCGImage(bitmapWithRect(20, 20, 0, 0, 10, 20, rgba(0, 0, 0))));

    Screen() {
        window->setBackgroundColor(UIColor::colorWithRGBA(0, 0, 1));
        window->addSubview(view);
    }
};
} // namespace

TEST(UIImageViewExt, ImageIsDrawnAsATemplateInTheGivenColour) {
    Screen screen;
    auto original = screen.view->image();

    setImageColor(*screen.view, UIColor::whiteColor());
    auto white = Renderer::render(*screen.window);
    auto firstTemplate = screen.view->image();
    // The second call starts from the template image that the first call left in the view.
    setImageColor(*screen.view, UIColor::colorWithRGBA(1, 0, 0));
    auto red = Renderer::render(*screen.window);

    EXPECT_EQ(firstTemplate->renderingMode(), UIImageRenderingMode::alwaysTemplate);
    // The template shares the original's bitmap while the original keeps rendering mode automatic,
    // so the call makes a new image and does not change the old one.
    EXPECT_EQ(firstTemplate->cgImage(), original->cgImage());
    EXPECT_EQ(original->renderingMode(), UIImageRenderingMode::automatic);
    EXPECT_EQ(screen.view->image()->renderingMode(), UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(*screen.view->tintColor(), *UIColor::colorWithRGBA(1, 0, 0));
    EXPECT_TRUE(pixelNear(*white, 5, 10, rgba(255, 255, 255)));
    EXPECT_TRUE(pixelNear(*white, 15, 10, rgba(0, 0, 255)));
    EXPECT_TRUE(pixelNear(*red, 5, 10, rgba(255, 0, 0)));
}

TEST(UIImageViewExt, WithoutAnImageOnlyTheTintIsSet) {
    auto view = UIImageView::make();

    setImageColor(*view, UIColor::whiteColor());

    EXPECT_EQ(view->image(), nullptr);
    EXPECT_EQ(*view->tintColor(), *UIColor::whiteColor());
}
