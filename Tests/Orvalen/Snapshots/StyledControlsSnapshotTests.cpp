/*
 * Builds the styled controls used by the permission panel and the confirmation in a 320 x 420
 * point window at scale 2. It renders them to PNG, checks a few layout facts and pixels, and then
 * compares the whole picture with a stored reference within a tolerance. Setting
 * ORVALEN_UPDATE_REFERENCES replaces the reference with the current render, so in that run the
 * comparison checks the picture against itself.
 */
#include "Orvalen/Support/HostFonts.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"

#include "Orvalen/Extentions/UIImage+Ext.hpp"
#include "Orvalen/Helpers/Images.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"
#include "Orvalen/Views/UIButton/CUIButton.hpp"
#include "Orvalen/Views/UIButton/CircularUIButton.hpp"
#include "Orvalen/Views/UILabel/CBodyUILabel.hpp"
#include "Orvalen/Views/UILabel/CHeaderUILabel.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <UIKit/UIWindow.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Every run reads the reference from test data, and only the update flag writes it.
const std::string kReference = std::string(ORVALEN_TEST_DATA_DIR) + "/reference/styled-controls.png";

// Pixels whose channels differ from the reference by more than `tolerance`.
std::size_t differingPixels(const CGImage& image, const CGImage& reference, int tolerance) {
    std::size_t count = 0;
    for (std::size_t y = 0; y < image.height(); ++y) {
        for (std::size_t x = 0; x < image.width(); ++x) {
            auto a = image.pixel(x, y), b = reference.pixel(x, y);
            int d = std::max(
                {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
            count += d > tolerance;
        }
    }
    return count;
}

} // namespace

// The styled controls as the permission panel and the confirmation use them: a header,
// body text that wraps, the filled "Allow" button, and the two round icon buttons (the
// retry icon tinted gray, the check icon as it is).
TEST(StyledControlsSnapshot, PanelMatchesTheReferencePicture) {
    // Fonts are registered before any label is created, so the text is measured and drawn with the
    // host's fonts.
    registerHostFonts();
    // At scale 2 the render is 640 x 840 pixels, and every pixel coordinate below is twice a point
    // value.
    auto window = UIWindow::make({320, 420}, 2);
    window->setBackgroundColor(UIColor::colorWithRGBA(0.93f, 0.94f, 0.96f));
    auto header = CHeaderUILabel::make();
    header->setText("Camera Authorization");
    auto body = CBodyUILabel::make();
    body->setText("We would like to access the camera of your phone to be able to take your picture");
    auto allow = CUIButton::makeWithTitle("Allow", UIHelper::instance().mainColor);
    ASSERT_NE(Images::retryIcon(), nullptr);
    ASSERT_NE(Images::checkIcon(), nullptr);
    // The retry icon is tinted gray, while the check icon is used as it is.
    auto retake = CircularUIButton::makeWithImage(imageWithColor(Images::retryIcon(), UIColor::grayColor()));
    auto send = CircularUIButton::makeWithImage(Images::checkIcon());
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{header, body, allow, retake, send}) {
        window->addSubview(view);
    }
    // Header and body are inset 50 points on each side, making them 220 wide. Allow is 130 x 50,
    // centred, and 50 below the body. The two 60-point circles share a vertical centre at window
    // centre ±50, so at x 110 and 210.
    NSLayoutConstraint::activateConstraints({
        header->topAnchor().constraintEqualToAnchor(window->topAnchor(), 40),
        header->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 50),
        header->trailingAnchor().constraintEqualToAnchor(window->trailingAnchor(), -50),
        body->topAnchor().constraintEqualToAnchor(header->bottomAnchor(), 20),
        body->leadingAnchor().constraintEqualToAnchor(window->leadingAnchor(), 50),
        body->trailingAnchor().constraintEqualToAnchor(window->trailingAnchor(), -50),
        allow->topAnchor().constraintEqualToAnchor(body->bottomAnchor(), 50),
        allow->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor()),
        allow->heightAnchor().constraintEqualToConstant(50),
        allow->widthAnchor().constraintEqualToConstant(130),
        retake->topAnchor().constraintEqualToAnchor(allow->bottomAnchor(), 50),
        retake->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor(), -50),
        retake->heightAnchor().constraintEqualToConstant(60),
        retake->widthAnchor().constraintEqualToConstant(60),
        send->centerYAnchor().constraintEqualToAnchor(retake->centerYAnchor()),
        send->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor(), 50),
        send->heightAnchor().constraintEqualToConstant(60),
        send->widthAnchor().constraintEqualToConstant(60),
    });

    auto image = Renderer::render(*window);
    std::string error;
    ASSERT_TRUE(image->writePNG(snapshotPath("styled-controls.png"), &error)) << error;
    // This runs after the snapshot copy, so both files hold the same render when the flag is set.
    if (std::getenv("ORVALEN_UPDATE_REFERENCES")) {
        ASSERT_TRUE(image->writePNG(kReference, &error)) << error;
    }

    // The body wraps; the buttons are where layout put them, the circles round.
    EXPECT_GT(body->frame().size.height, 2.5 * header->frame().size.height);
    // A corner radius of 30 is half the 60-point side, which makes the button a circle.
    EXPECT_EQ(retake->layer()->cornerRadius(), 30);
    CGPoint c = retake->center();
    // 29 points left of the centre on the centre row lies inside the radius-30 circle, so the
    // pixel shows the white fill. At (−29, −29) the distance is about 41, outside the circle, so
    // the pixel is the background: 0.93, 0.94, 0.96 times 255 rounds to 237, 240, 245.
    EXPECT_TRUE(pixelNear(*image, std::size_t(2 * (c.x - 29)), std::size_t(2 * c.y), rgba(255, 255, 255), 1));
    EXPECT_TRUE(
        pixelNear(*image, std::size_t(2 * (c.x - 29)), std::size_t(2 * (c.y - 29)), rgba(237, 240, 245), 1));
    // 5 points inside Allow's left edge, clear of the title, the fill is mainColor (65, 100, 236).
    EXPECT_TRUE(pixelNear(*image, std::size_t(2 * (allow->frame().minX() + 5)),
                          std::size_t(2 * allow->center().y), rgba(65, 100, 236), 1));

    auto reference = UIImage::imageWithContentsOfFile(kReference);
    // A missing reference fails here with a hint instead of failing later at a null dereference.
    ASSERT_NE(reference, nullptr) << "no reference picture; ORVALEN_UPDATE_REFERENCES=1 writes it";
    ASSERT_EQ(reference->cgImage()->width(), image->width());
    ASSERT_EQ(reference->cgImage()->height(), image->height());
    // Anti-aliased text may differ a little between font engine versions.
    std::size_t budget = image->width() * image->height() / 200;
    // Allows 640 × 840 / 200 = 2688 pixels, half a percent, to differ by more than 24 in some
    // channel.
    EXPECT_LE(differingPixels(*image, *reference->cgImage(), 24), budget)
        << "compare " << snapshotPath("styled-controls.png") << " with " << kReference;
}
