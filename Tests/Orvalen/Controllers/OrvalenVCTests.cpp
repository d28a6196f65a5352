// The screen's construction and layout: the controls as construction makes them, the
// permission branch and the camera build, the stacking and the geometry.

#include "Orvalen/Support/FreshProcess.hpp"
#include "Orvalen/Support/ScreenFixture.hpp"

#include "Orvalen/Helpers/Global.hpp"
#include "Orvalen/Helpers/Images.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"

#include <Foundation/Bundle.hpp>
#include <UIKit/UIImageView.hpp>
#include <UIKit/UIVisualEffectView.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Whether every clearly opaque pixel of `image` has the colour (r, g, b), give or take 2.
bool opaquePixelsAre(const UIImage& image, int r, int g, int b) {
    // An image with no bitmap fails at once.
    const auto& bitmap = image.cgImage();
    if (!bitmap) {
        return false;
    }
    int opaque = 0;
    for (std::size_t y = 0; y < bitmap->height(); ++y) {
        for (std::size_t x = 0; x < bitmap->width(); ++x) {
            auto p = bitmap->pixel(x, y);
            // Pixels with alpha below 250 are skipped, so antialiased edges do not count; each
            // channel may differ by up to 2, so (254, 255, 253) still passes as white.
            if (p.a < 250) {
                continue;
            }
            ++opaque;
            if (std::abs(p.r - r) > 2 || std::abs(p.g - g) > 2 || std::abs(p.b - b) > 2) {
                return false;
            }
        }
    }
    // At least one opaque pixel is required, so a fully transparent image does not pass with
    // nothing checked.
    return opaque > 0;
}

// Midpoint of the frame, in the superview's coordinates.
CGPoint centre(const UIView& view) {
    CGRect frame = view.frame();
    return {frame.midX(), frame.midY()};
}
} // namespace

// Each of the three construction paths (plain, nib name "Screen" with no bundle, decoding coder)
// must leave the view unloaded, with no view model, no delegate, the panel and camera view
// unframed and unattached, but the send icon already set.
TEST(OrvalenVC, EveryInitialiserBuildsTheControlsAndTouchesNeitherCameraNorPermission) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<OrvalenVC>()> make;
    };
    const std::vector<Case> table = {
        {"plain", [] { return OrvalenVC::make(); }},
        {"nib", [] { return OrvalenVC::makeWithNibName("Screen", nullptr); }},
        {"coder",
         [] {
             auto coder = NSCoder::decoding();
             return OrvalenVC::makeWithCoder(coder);
         }},
    };
    // The fixture pins access to undecided, so the end can check that no initialiser asked for
    // access or changed the status.
    ScreenFixture fixture(AVAuthorizationStatus::notDetermined);

    for (const auto& row : table) {
        auto screen = row.make();

        ASSERT_NE(screen, nullptr) << row.name;
        EXPECT_FALSE(screen->isViewLoaded()) << row.name;
        EXPECT_EQ(OrvalenVCTestApi::viewModelIfMade(*screen), nullptr) << row.name;
        EXPECT_EQ(screen->delegate(), nullptr) << row.name;
        EXPECT_EQ(screen->requestAuthView()->frame(), CGRectZero) << row.name;
        EXPECT_EQ(screen->requestAuthView()->superview(), nullptr) << row.name;
        EXPECT_EQ(screen->cameraView()->frame(), CGRectZero) << row.name;
        EXPECT_NE(OrvalenVCTestApi::sendImageButton(*screen)->currentImage(), nullptr) << row.name;
    }
    auto failing = NSCoder::failing();
    // A coder that fails to decode gives no screen at all.
    EXPECT_EQ(OrvalenVC::makeWithCoder(failing), nullptr);
    EXPECT_EQ(fixture.prompt.asked(), 0);
    EXPECT_EQ(AVCaptureDevice::authorizationStatus(AVMediaTypeVideo), AVAuthorizationStatus::notDetermined);
}

TEST(OrvalenVC, ControlsAreMadeWithTheirIconsTintsActionsAndTheSheetsCornersAndShadow) {
    auto screen = OrvalenVC::make();
    auto back = OrvalenVCTestApi::backButton(*screen);
    auto flip = OrvalenVCTestApi::cameraFlipButton(*screen);
    auto retake = OrvalenVCTestApi::reCaputreButton(*screen);
    auto send = OrvalenVCTestApi::sendImageButton(*screen);
    auto shutter = OrvalenVCTestApi::cameraCaptureButtonView(*screen);
    auto sheet = OrvalenVCTestApi::buttonsBottomView(*screen);
    auto label = OrvalenVCTestApi::imageConfirmationLabel(*screen);

    // Every control is built at construction with autoresizing masks off, ready for constraints,
    // but none is yet in a view hierarchy.
    const std::vector<std::shared_ptr<UIView>> anchored = {back, flip, retake, send, shutter, sheet, label};

    for (const auto& view : anchored) {
        EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints()) << view->className();
        EXPECT_FALSE(view->isHidden()) << view->className();
        EXPECT_EQ(view->superview(), nullptr) << view->className();
    }
    // The close icon is white whatever its file's colour, the retake icon gray; the check
    // and flip icons are the bundle's own images.
    ASSERT_NE(back->currentImage(), nullptr);
    EXPECT_TRUE(opaquePixelsAre(*back->currentImage(), 255, 255, 255));
    // The close file's own pixels are not white, so the white back icon comes from a tint or
    // redraw and not from the file.
    EXPECT_FALSE(opaquePixelsAre(*Images::iconClose(), 255, 255, 255));
    EXPECT_EQ(flip->currentImage(), Images::flipCamera());
    ASSERT_NE(retake->currentImage(), nullptr);
    EXPECT_TRUE(opaquePixelsAre(*retake->currentImage(), 128, 128, 128));
    EXPECT_EQ(send->currentImage(), Images::checkIcon());
    for (const auto& button : std::vector<std::shared_ptr<UIControl>>{back, flip, retake, send}) {
        EXPECT_TRUE(button->hasActionsForControlEvents(UIControlEventTouchUpInside)) << button->className();
    }
    EXPECT_EQ(shutter->delegate(), nullptr);
    EXPECT_EQ(*sheet->backgroundColor(), *UIColor::whiteColor());
    EXPECT_EQ(sheet->layer()->cornerRadius(), 20);
    // Only the two top corners are rounded; masksToBounds stays off, so the gray shadow, offset 3
    // points upward, is not clipped.
    EXPECT_EQ(sheet->layer()->maskedCorners(), unsigned(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner));
    EXPECT_FALSE(sheet->layer()->masksToBounds());
    EXPECT_EQ(sheet->layer()->shadowColor(), UIColor::grayColor()->CGColor());
    EXPECT_EQ(sheet->layer()->shadowOpacity(), 0.5f);
    EXPECT_EQ(sheet->layer()->shadowRadius(), 3);
    EXPECT_EQ(sheet->layer()->shadowOffset(), (CGSize{0, -3}));
    EXPECT_EQ(label->text(), "Would you like to proceed ?");
    EXPECT_EQ(*label->textColor(), *UIHelper::instance().appBlackColor);
    // The three stored constraints start out empty and inactive.
    for (const auto& constraint : {OrvalenVCTestApi::bottomViewHightConstraint(*screen),
                                   OrvalenVCTestApi::sendImageButtonBottomConstrains(*screen),
                                   OrvalenVCTestApi::reCaputreButtonBottomConstrains(*screen)}) {
        EXPECT_TRUE(constraint->isEmpty());
        EXPECT_FALSE(constraint->isActive());
    }
}

TEST(OrvalenVC, MissingIconsLeaveTheCloseAndFlipButtonsBlankAndTheRoundButtonsAnEmptyImage) {
    // Runs in a fresh process, so pointing the library bundle at an empty directory named after
    // the pid affects no other test.
    inFreshProcess([] {
        namespace fs = std::filesystem;
        fs::path dir = fs::path(testing::TempDir()) / ("orvalen-no-icons-" + std::to_string(getpid())) /
                       "Orvalen.bundle";
        fs::create_directories(dir);
        Bundle::setLibraryBundlePath("Orvalen.bundle", dir.string());

        auto screen = OrvalenVC::make();

        EXPECT_EQ(OrvalenVCTestApi::backButton(*screen)->currentImage(), nullptr);
        EXPECT_EQ(OrvalenVCTestApi::cameraFlipButton(*screen)->currentImage(), nullptr);
        for (const auto& button :
             {OrvalenVCTestApi::reCaputreButton(*screen), OrvalenVCTestApi::sendImageButton(*screen)}) {
            ASSERT_NE(button->currentImage(), nullptr);
            // The round buttons still get an image object, but it has nothing to draw.
            EXPECT_EQ(button->currentImage()->bitmapForDrawing(), nullptr);
        }
        fs::remove_all(dir.parent_path());
    });
}

// Any status other than authorized gives a white root whose only child is the panel, framed to the
// root's bounds with the screen as its delegate; the camera view and every control stay detached,
// the session has no outputs, and the prompt is never asked.
TEST(OrvalenVC, WithoutCameraAccessTheRootHoldsOnlyThePermissionPanel) {
    for (auto status : {AVAuthorizationStatus::notDetermined, AVAuthorizationStatus::denied,
                        AVAuthorizationStatus::restricted}) {
        ScreenFixture fixture(status);

        fixture.show();

        const auto& screen = *fixture.screen;
        EXPECT_EQ(*fixture.root()->backgroundColor(), *UIColor::whiteColor());
        EXPECT_EQ(fixture.root()->subviews(), std::vector<UIViewRef>{screen.requestAuthView()});
        EXPECT_EQ(screen.requestAuthView()->frame(), fixture.root()->bounds());
        EXPECT_EQ(screen.requestAuthView()->delegate(), fixture.screen);
        EXPECT_EQ(screen.cameraView()->superview(), nullptr);
        EXPECT_EQ(screen.cameraView()->bounds(), CGRectZero);
        for (const auto& view : std::vector<UIViewRef>{fixture.backButton(), fixture.flipButton(),
                                                       fixture.shutter(), fixture.sheet(), fixture.label(),
                                                       fixture.retakeButton(), fixture.sendButton()}) {
            EXPECT_EQ(view->superview(), nullptr) << view->className();
        }
        EXPECT_TRUE(OrvalenVCTestApi::bottomViewHightConstraint(screen)->isEmpty());
        EXPECT_TRUE(fixture.cameraManager()->captureSession()->outputs().empty());
        EXPECT_EQ(fixture.prompt.asked(), 0);
    }
}

TEST(OrvalenVC, CameraBuildStacksThePreviewItsChildrenAndTheControlsInOrder) {
    ScreenFixture fixture;
    const auto& root = fixture.screen->view();
    // Captured before the main loop runs, so this is the stacking before the tooltip's posted
    // work.
    auto rootBeforeTheTooltip = root->subviews();

    pumpMainLoop();

    auto container = fixture.screen->cameraView();
    auto manager = fixture.cameraManager();
    // The container goes in first and so sits lowest, followed by shutter, sheet, label, retake
    // and send.
    EXPECT_EQ(rootBeforeTheTooltip,
              (std::vector<UIViewRef>{container, fixture.shutter(), fixture.sheet(), fixture.label(),
                                      fixture.retakeButton(), fixture.sendButton()}));
    EXPECT_EQ(container->frame(), root->bounds());
    // With no autoresizing mask, the container keeps its first frame when the root resizes, as the
    // rotation test shows.
    EXPECT_EQ(container->autoresizingMask(), 0u);
    // The camera manager got this very container, already at its full size and before
    // the container's own children: its preview layer fills it, beneath them.
    EXPECT_EQ(manager->cameraView(), container);
    // The preview layer is the container's first sublayer, so it is drawn beneath the five child
    // views.
    EXPECT_EQ(manager->previewLayer()->frame(), container->bounds());
    EXPECT_EQ(container->layer()->sublayers().front(), manager->previewLayer());
    auto children = container->subviews();
    ASSERT_EQ(children.size(), 5u);
    EXPECT_NE(std::dynamic_pointer_cast<UIImageView>(children[0]), nullptr);
    EXPECT_EQ(children[1], container->missingFace());
    EXPECT_EQ(children[2], container->visualEffectView());
    EXPECT_EQ(children[3], fixture.backButton());
    EXPECT_EQ(children[4], fixture.flipButton());
    EXPECT_EQ(fixture.shutter()->delegate(), fixture.screen);
    EXPECT_TRUE(manager->isRunning());
    // The tooltip's posted work: its dimming view over the rest, the shutter lifted above
    // it, the bubble on top.
    auto afterTooltip = root->subviews();
    // The three views that follow are the dimming view across the root's bounds, the shutter moved
    // above it, and the tooltip bubble on top.
    ASSERT_EQ(afterTooltip.size(), 8u);
    EXPECT_EQ(afterTooltip[5]->frame(), root->bounds());
    EXPECT_EQ(afterTooltip[6], fixture.shutter());
    EXPECT_EQ(afterTooltip[7], fixture.tooltip());
    EXPECT_EQ(fixture.tooltip()->message(), Global::Strings::addingTooltipDesc());
}

// On a 390 by 844 window the numbers come out as follows: shutter x 160 = (390 − 70) / 2; its
// bottom at 804 sits 40 above the edge; the flip button ends 20 from the right, and its centre y
// of 769 matches the shutter's. The sheet has zero height at y 844, and the label starts 20 below
// it. Retake and send sit at 390/4 = 97.5 and 3·390/4 = 292.5, and their y of 1044 = 844 + 200
// comes from the 200 bottom constants.
TEST(OrvalenVC, ControlsStandWhereTheirConstraintsPutThemAndTheSheetRestsBelowTheBottomEdge) {
    ScreenFixture fixture;
    fixture.show();

    fixture.window->layoutIfNeeded();

    EXPECT_EQ(fixture.backButton()->frame(), (CGRect{20, 57, 30, 30}));
    EXPECT_EQ(fixture.shutter()->frame(), (CGRect{160, 734, 70, 70}));
    EXPECT_EQ(fixture.flipButton()->frame(), (CGRect{330, 749, 40, 40}));
    EXPECT_EQ(fixture.sheet()->frame(), (CGRect{0, 844, 390, 0}));
    EXPECT_EQ(fixture.label()->frame().minX(), 0);
    EXPECT_EQ(fixture.label()->frame().width(), 390);
    EXPECT_EQ(fixture.label()->frame().minY(), 864);
    EXPECT_EQ(centre(*fixture.retakeButton()), (CGPoint{97.5, 1044}));
    EXPECT_EQ(centre(*fixture.sendButton()), (CGPoint{292.5, 1044}));
    EXPECT_EQ(fixture.sendButton()->frame().size, (CGSize{60, 60}));
    for (const auto& view : std::vector<UIViewRef>{fixture.sheet(), fixture.label(), fixture.retakeButton(),
                                                   fixture.sendButton()}) {
        EXPECT_FALSE(view->isHidden());
        // Everything on the sheet stays at or below the bottom edge, unseen but not hidden.
        EXPECT_GE(view->frame().minY(), 844) << view->className();
    }
    EXPECT_EQ(OrvalenVCTestApi::bottomViewHightConstraint(*fixture.screen)->constant(), 0);
    EXPECT_EQ(OrvalenVCTestApi::sendImageButtonBottomConstrains(*fixture.screen)->constant(), 200);
    EXPECT_EQ(OrvalenVCTestApi::reCaputreButtonBottomConstrains(*fixture.screen)->constant(), 200);
}

TEST(OrvalenVC, ARotationMovesOnlyTheAnchoredControlsAndKeepsTheQuarterWidthOffsets) {
    ScreenFixture fixture;
    fixture.show();
    auto container = fixture.screen->cameraView();

    fixture.window->setFrame({0, 0, 844, 390});
    fixture.window->layoutIfNeeded();

    EXPECT_EQ(fixture.root()->bounds().size, (CGSize{844, 390}));
    EXPECT_EQ(container->frame(), (CGRect{0, 0, 390, 844}));
    EXPECT_EQ(container->visualEffectView()->frame(), (CGRect{0, 0, 390, 844}));
    EXPECT_EQ(fixture.shutter()->frame(), (CGRect{160, 734, 70, 70}));
    EXPECT_EQ(fixture.sheet()->frame(), (CGRect{0, 390, 844, 0}));
    EXPECT_EQ(centre(*fixture.retakeButton()), (CGPoint{422 - 97.5, 590}));
    EXPECT_EQ(centre(*fixture.sendButton()), (CGPoint{422 + 97.5, 590}));
}

TEST(OrvalenVC, APermissionPanelKeepsTheSizeItWasLaidAt) {
    ScreenFixture fixture(AVAuthorizationStatus::notDetermined);
    fixture.show();

    fixture.window->setFrame({0, 0, 844, 390});
    fixture.window->layoutIfNeeded();

    // The panel keeps the 390 by 844 frame it had when it was laid out, even after the root turns.
    EXPECT_EQ(fixture.screen->requestAuthView()->frame(), (CGRect{0, 0, 390, 844}));
}
