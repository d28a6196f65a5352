#pragma once

#include <UIKit/UIControl.hpp>
#include <UIKit/UIEdgeInsets.hpp>
#include <UIKit/UIImage.hpp>
#include <UIKit/UIImageView.hpp>
#include <UIKit/UILabel.hpp>

#include <map>
#include <memory>
#include <string>

// Raw values as on the platform. Only the custom type exists here.
enum class UIButtonType { custom = 0 };

// A control that shows a title and an image.
//
// Title, title colour and image are set per control state; a state without its own
// value shows the normal state's. The button shows them through its `titleLabel` and
// `imageView`, two subviews that take no touches: the image on the left, the title on
// its right, the pair centred in the bounds less `contentEdgeInsets`. The image keeps
// its size in points where there is room; where there is not, its image view is cut
// to the room left and the image view's content mode decides how the image fills it
// (scale to fill by default; aspect fit keeps its proportions). Both are clipped with
// the button when it masks to its bounds.
//
// A custom button draws its image in the image's own colours (a template image in the
// tint colour) and its title in white unless a title colour is set; it has no
// background. The intrinsic size is the title's one-line size beside the image's size,
// plus the insets. Made enabled, with no title or image. Main thread only.
class UIButton : public UIControl {
public:
    // The plain initialiser: a custom button with the zero frame.
    static std::shared_ptr<UIButton> make() { return UIView::make<UIButton>(); }
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return UIButtonType::custom; }

    // Per-state content. Passing "" / none removes the state's own value.
    void setTitle(const std::string& title, unsigned state);
    std::string titleForState(unsigned state) const;
    void setTitleColor(const std::shared_ptr<UIColor>& color, unsigned state);
    // None when neither the state nor the normal state has one (white is shown).
    std::shared_ptr<UIColor> titleColorForState(unsigned state) const;
    void setImage(const std::shared_ptr<UIImage>& image, unsigned state);
    std::shared_ptr<UIImage> imageForState(unsigned state) const;

    // What the current state shows.
    std::string currentTitle() const { return titleForState(state()); }
    std::shared_ptr<UIColor> currentTitleColor() const;
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }

    // The views that show the title and the image; set their font or content mode here.
    // Every button has both.
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);

    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    UIButton();
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;
    void stateDidChange() override;

private:
    void attachContentViews();
    void updateContent();
    void contentSizeChanged();
    // The sizes the image and the title ask for, in points.
    CGSize imageSize() const;
    CGSize titleSize() const;

    std::map<unsigned, std::string> titles_;
    std::map<unsigned, std::shared_ptr<UIColor>> titleColors_;
    std::map<unsigned, std::shared_ptr<UIImage>> images_;
    UIEdgeInsets contentEdgeInsets_{};
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
};

using UIButtonRef = std::shared_ptr<UIButton>;
