/*
 * Lays out the host's own screen, a title, a photo area, a caption and a take-photo button, pinned
 * by constraints to the root view and its safe area. The button sends a named action that presents
 * a new camera screen in a navigation controller, with this controller as the screen's delegate.
 * When the camera screen confirms an image, didConfirmImage shows the image, says a line and
 * queues the PNG on the shared writer. photoCount_ and the photo file names count up from 1.
 */
#include "HostViewController.hpp"

#include "Orvalen/Helpers/Fonts.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"
#include "Orvalen/Views/UIButton/CUIButton.hpp"

#include <QuartzCore/CALayer.hpp>
#include <UIKit/NSLayoutConstraint.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UIFont.hpp>
#include <UIKit/UILayoutGuide.hpp>
#include <UIKit/UINavigationController.hpp>

#include <filesystem>

namespace {
// The action name the button sends, which exposeAction binds to presentCameraScreen.
const std::string kTakePhoto = "takePhoto";

std::shared_ptr<UIFont> fontOr(const std::shared_ptr<UIFont>& themed, CGFloat size, bool bold) {
    // The themed font can be null, so a system font of the same size and weight takes its place.
    if (themed) {
        return themed;
    }
    return bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
}
} // namespace

void HostViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const auto& root = view();
    const auto& theme = UIHelper::instance();
    root->setBackgroundColor(UIColor::whiteColor());

    titleLabel_ = UILabel::make();
    titleLabel_->setText("Orvalen host");
    titleLabel_->setFont(fontOr(Fonts::Semibold::twentyFour(), 24, true));
    titleLabel_->setTextColor(theme.appBlackColor);
    titleLabel_->setTextAlignment(NSTextAlignment::center);

    photoView_ = UIImageView::make();
    photoView_->setContentMode(UIViewContentMode::scaleAspectFit);
    photoView_->setBackgroundColor(UIColor::colorWithWhite(0.94, 1));
    photoView_->layer()->setCornerRadius(12);
    photoView_->layer()->setMasksToBounds(true);
    // The photo fits the space between the title and the button, whatever its size.
    for (auto axis : {UILayoutConstraintAxis::horizontal, UILayoutConstraintAxis::vertical}) {
        // At priority 1 the image view is the first to shrink or stretch, so a large image's own
        // size cannot push the caption or the button off the screen.
        photoView_->setContentCompressionResistancePriority(1, axis);
        photoView_->setContentHuggingPriority(1, axis);
    }

    photoLabel_ = UILabel::make();
    photoLabel_->setText("No photo yet.");
    photoLabel_->setFont(fontOr(Fonts::Regular::fifteen(), 15, false));
    photoLabel_->setTextColor(theme.appBlackColor);
    photoLabel_->setTextAlignment(NSTextAlignment::center);
    // Zero lines lets the caption wrap over as many lines as a long path needs.
    photoLabel_->setNumberOfLines(0);

    takePhotoButton_ = CUIButton::makeWithTitle(takePhotoTitle, theme.mainColor);
    exposeAction(kTakePhoto, [this] { presentCameraScreen(); });
    // No target is given here; the action is named and is bound on this controller just above.
    takePhotoButton_->addTarget(nullptr, kTakePhoto, UIControlEventTouchUpInside);

    for (const std::shared_ptr<UIView>& view :
         {std::shared_ptr<UIView>(titleLabel_), std::shared_ptr<UIView>(photoView_),
          std::shared_ptr<UIView>(photoLabel_), std::shared_ptr<UIView>(takePhotoButton_)}) {
        // Autoresizing masks are turned off so that only the constraints below place these views.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    const auto& safe = root->safeAreaLayoutGuide();
    // Vertically the views form one chain: the safe area's top, 40 points, the title, 24 points,
    // the photo, 16 points, the caption, 24 points, the 56-point button, then 40 points above the
    // safe area's bottom. The photo takes whatever height is left.
    NSLayoutConstraint::activateConstraints({
        titleLabel_->topAnchor().constraintEqualToAnchor(safe->topAnchor(), 40),
        titleLabel_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), 20),
        titleLabel_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor(), -20),
        photoView_->topAnchor().constraintEqualToAnchor(titleLabel_->bottomAnchor(), 24),
        photoView_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), 40),
        photoView_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor(), -40),
        photoView_->bottomAnchor().constraintEqualToAnchor(photoLabel_->topAnchor(), -16),
        photoLabel_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), 20),
        photoLabel_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor(), -20),
        photoLabel_->bottomAnchor().constraintEqualToAnchor(takePhotoButton_->topAnchor(), -24),
        takePhotoButton_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), 40),
        takePhotoButton_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor(), -40),
        takePhotoButton_->heightAnchor().constraintEqualToConstant(56),
        takePhotoButton_->bottomAnchor().constraintEqualToAnchor(safe->bottomAnchor(), -40),
    });
}

void HostViewController::presentCameraScreen() {
    // Each tap builds a new camera screen; nothing from an earlier one is reused.
    auto screen = OrvalenVC::make();
    screen->setDelegate(sharedAs<HostViewController>());
    auto navigation = UINavigationController::makeWithRootViewController(screen);
    present(navigation, true);
}

void HostViewController::didConfirmImage(const std::shared_ptr<UIImage>& image) {
    ++photoCount_;
    // The count goes up first, so with the default out the first photo is out/photo-1.png.
    lastPhotoPath_ =
        (std::filesystem::path(out_) / ("photo-" + std::to_string(photoCount_) + ".png")).string();
    view(); // the photo shows even if the host's screen was never loaded
    photoView_->setImage(image);
    const CGSize size = image->size();
    // For a 1280x720 image the line reads "Photo 1 received, 1280x720: out/photo-1.png"; the sizes
    // are cut to whole numbers.
    const std::string line = "Photo " + std::to_string(photoCount_) + " received, " +
                             std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + ": " +
                             lastPhotoPath_;
    photoLabel_->setText(line);
    if (say_) {
        say_(line);
    }
    // A copy is taken so the write's completion, which runs later on the main loop, does not reach
    // through this controller.
    auto say = say_;
    writer_->writePNG(std::shared_ptr<const UIImage>(image), lastPhotoPath_,
                      [say, path = lastPhotoPath_](bool written, const std::string& error) {
                          if (!written && say) {
                              say("The photo could not be written to " + path + ": " + error + ".");
                          }
                      });
}
