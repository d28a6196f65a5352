// The camera screen in each of its states as a person sees it on a 390 x 844 point
// phone at scale 3, a real photo as the camera picture: the permission panel, the
// settings alert after a refusal, the live preview with the tooltip, the live preview
// without a face, the blur while a photo is taken and the confirmation. Written to PNG
// for a person to look at, with a few pixel checks of what each state must show.

#include "Orvalen/Support/ScreenFixture.hpp"

#include "Orvalen/Helpers/UIHelper.hpp"
#include "Platform/UIKit/Support/PixelTesting.hpp"

#include <UIKit/Rendering/Renderer.hpp>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace {
constexpr CGFloat kScale = 3;

// A test photo filling a portrait camera picture, as a phone's front camera gives it.
cv::Mat cameraPicture(const std::string& relative) {
    cv::Mat photo = cv::imread(std::string(ORVALEN_TEST_DATA_DIR) + "/" + relative, cv::IMREAD_COLOR);
    EXPECT_FALSE(photo.empty()) << relative;
    const double scale = std::max(480.0 / photo.cols, 640.0 / photo.rows);
    cv::Mat filled;
    cv::resize(photo, filled, {}, scale, scale, cv::INTER_AREA);
    return filled(cv::Rect((filled.cols - 480) / 2, (filled.rows - 640) / 2, 480, 640)).clone();
}

CGImage::Pixel pixelAt(const CGImage& image, CGPoint point) {
    return image.pixel(std::size_t(point.x * kScale), std::size_t(point.y * kScale));
}

CGImage::Pixel pixelOf(const UIColor& color) {
    CGColor c = color.CGColor();
    return rgba(int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5));
}

// How much the grey level varies over a square of `side` points around `point`: a blur
// smooths it out.
double roughness(const CGImage& image, CGPoint point, CGFloat side) {
    double sum = 0, squares = 0;
    int n = 0;
    for (CGFloat y = point.y - side / 2; y < point.y + side / 2; y += 1 / kScale) {
        for (CGFloat x = point.x - side / 2; x < point.x + side / 2; x += 1 / kScale) {
            auto p = pixelAt(image, {x, y});
            double grey = (p.r + p.g + p.b) / 3.0;
            sum += grey;
            squares += grey * grey;
            ++n;
        }
    }
    const double mean = sum / n;
    return std::sqrt(squares / n - mean * mean);
}

// The screen on a phone, the cameras showing `picture`.
struct PhoneScreen : ScreenFixture {
    explicit PhoneScreen(AVAuthorizationStatus access, const std::string& picture = "faces/grace_hopper.jpg")
        : ScreenFixture(access, Embedding::presentedNavigationRoot, kScale, cameraPicture(picture)) {
        show();
    }
    // Renders the window and writes it to screen-`name`.png.
    std::shared_ptr<CGImage> snapshot(const std::string& name) {
        testing::internal::CaptureStderr(); // the tooltip bubble's known vertical conflict
        auto image = Renderer::render(*window);
        testing::internal::GetCapturedStderr();
        std::string error;
        EXPECT_TRUE(image->writePNG(snapshotPath("screen-" + name + ".png"), &error)) << error;
        return image;
    }
};
} // namespace

TEST(ScreenStatesSnapshot, PermissionPanelOnTheWhiteScreen) {
    PhoneScreen phone(AVAuthorizationStatus::notDetermined);
    advanceClock(0.6);

    auto image = phone.snapshot("permission");

    auto allow = phone.screen->requestAuthView()->subviews().at(3);
    CGRect button = allow->convertRectToView(allow->bounds(), nullptr);
    EXPECT_EQ(pixelAt(*image, {20, 300}), rgba(255, 255, 255));
    EXPECT_TRUE(pixelNear(*image, std::size_t((button.minX() + 8) * kScale),
                          std::size_t(button.midY() * kScale), pixelOf(*UIHelper::instance().mainColor), 1));
}

TEST(ScreenStatesSnapshot, SettingsAlertOverThePanelAfterARefusal) {
    PhoneScreen phone(AVAuthorizationStatus::notDetermined);
    advanceClock(0.6);
    phone.tapAllow();
    phone.prompt.answer(false);
    pumpMainLoop();
    advanceClock(UIViewController::transitionDuration);

    auto image = phone.snapshot("settings-alert");

    ASSERT_NE(phone.alert(), nullptr);
    EXPECT_TRUE(
        pixelNear(*image, std::size_t(20 * kScale), std::size_t(300 * kScale), rgba(204, 204, 204), 1));
    EXPECT_TRUE(
        pixelNear(*image, std::size_t(195 * kScale), std::size_t(400 * kScale), rgba(245, 245, 245), 1))
        << "inside the alert's box";
}

TEST(ScreenStatesSnapshot, LivePreviewWithTheTooltipOverTheShutter) {
    PhoneScreen phone(AVAuthorizationStatus::authorized);
    phone.deliverFrame(true);
    advanceClock(1.0);

    auto image = phone.snapshot("live-tooltip");

    ASSERT_NE(phone.tooltip(), nullptr);
    EXPECT_EQ(phone.tooltip()->frame().maxY(), phone.shutter()->frame().minY() - 10);
    EXPECT_EQ(pixelAt(*image, {195, 769}), rgba(255, 255, 255)); // the shutter above the dimming
    auto dimmed = pixelAt(*image, {100, 300});
    EXPECT_LE(std::max({dimmed.r, dimmed.g, dimmed.b}), 52);
    EXPECT_TRUE(pixelNear(*image, std::size_t(40 * kScale), std::size_t(600 * kScale),
                          pixelOf(*UIHelper::instance().secondaryColor), 1));
}

TEST(ScreenStatesSnapshot, LivePreviewWithoutAFaceWarnsAndGreysTheShutter) {
    PhoneScreen phone(AVAuthorizationStatus::authorized, "nofaces/coffee.jpg");
    phone.closeTooltip();
    phone.reportFace(false);
    advanceClock(1.0);

    auto image = phone.snapshot("live-no-face");

    auto panel = phone.screen->cameraView()->missingFace();
    EXPECT_FALSE(panel->isHidden());
    auto disc = pixelAt(*image, {195, 769});
    EXPECT_LT(disc.r, 200) << describe(disc);
    EXPECT_EQ(disc.r, disc.b) << describe(disc);
    CGRect close = phone.backButton()->convertRectToView(phone.backButton()->bounds(), nullptr);
    EXPECT_EQ(close, (CGRect{20, 57, 30, 30}));
}

TEST(ScreenStatesSnapshot, CapturingBlursThePreviewButNotTheShutter) {
    PhoneScreen phone(AVAuthorizationStatus::authorized);
    phone.closeTooltip();
    phone.reportFace(true);
    auto sharp = phone.snapshot("live");

    phone.tap(*phone.shutter());
    advanceClock(0.25);
    auto image = phone.snapshot("capturing");

    EXPECT_TRUE(phone.screen->cameraView()->isBlurred());
    EXPECT_LT(roughness(*image, {195, 400}, 40), roughness(*sharp, {195, 400}, 40) / 2);
    EXPECT_EQ(pixelAt(*image, {195, 769}), rgba(255, 255, 255));
}

TEST(ScreenStatesSnapshot, ConfirmationShowsThePhotoWithTheSheetRetakeAndSend) {
    PhoneScreen phone(AVAuthorizationStatus::authorized);
    phone.closeTooltip();
    phone.reportFace(true);
    phone.takePhoto();
    ScreenFixture::settle();

    auto image = phone.snapshot("confirmation");

    EXPECT_EQ(pixelAt(*image, {20, 700}), rgba(255, 255, 255)); // the sheet
    EXPECT_EQ(pixelAt(*image, {195, 830}), rgba(255, 255, 255));
    int dark = 0;
    for (CGFloat x = 0; x < 390; x += 1 / kScale) {
        for (CGFloat y = 714; y < 744; y += 1 / kScale) {
            auto p = pixelAt(*image, {x, y});
            dark += p.r < 80 && p.g < 80 && p.b < 80;
        }
    }
    EXPECT_GT(dark, 500) << "the question in dark text";
    EXPECT_TRUE(phone.shutter()->isHidden());
}
