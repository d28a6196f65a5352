/*
 * Keeps the button's title, title colour and image in per-state maps that fall back to the normal
 * state, and shows them through a label and an image view added as subviews at init. Every setter
 * and every state change goes through updateContent, which pushes the current values into the
 * subviews. When the image's size or the label's content changes, it invalidates the intrinsic
 * size and layout. The intrinsic size and layoutSubviews both measure the image and the one-line
 * title and place them side by side, centred in the inset bounds.
 */
#include <UIKit/UIButton.hpp>

#include <UIKit/Text/TextLayout.hpp>

#include <algorithm>
#include <limits>

// Starts the label in the same white that currentTitleColor falls back to, so a fresh button
// already matches its default look.
UIButton::UIButton() : titleLabel_(UILabel::make()), imageView_(UIImageView::make()) {
    titleLabel_->setTextColor(UIColor::whiteColor());
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType) {
    return make();
}

void UIButton::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    attachContentViews();
}

bool UIButton::initWithCoder(NSCoder& coder) {
    if (!UIControl::initWithCoder(coder)) {
        return false;
    }
    attachContentViews();
    return true;
}

// Called from both init paths, so buttons made in code and decoded buttons both get the subviews
// and the size callback.
void UIButton::attachContentViews() {
    addSubview(imageView_);
    addSubview(titleLabel_);
    // A font set on the title label changes the button's size.
    std::weak_ptr<UIButton> weakSelf = std::static_pointer_cast<UIButton>(shared_from_this());
    // Captured weakly because the button owns the label that keeps this handler.
    titleLabel_->setContentChangeHandler({}, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->contentSizeChanged();
        }
    });
}

namespace {
// Removal is a flag, so an empty title or a null colour or image erases the state's own entry and
// lets lookup fall back to the normal state.
template <class Map, class Value> void store(Map& map, unsigned state, const Value& value, bool remove) {
    if (remove) {
        map.erase(state);
    } else {
        map[state] = value;
    }
}

// Tries the exact state, then the normal state, then a default value (an empty string or null). A
// combined state such as highlighted and disabled (3) has no partial match, so without its own
// entry it goes straight to the normal entry.
template <class Map> auto lookup(const Map& map, unsigned state) -> typename Map::mapped_type {
    if (auto it = map.find(state); it != map.end()) {
        return it->second;
    }
    if (auto it = map.find(UIControlStateNormal); it != map.end()) {
        return it->second;
    }
    return {};
}
} // namespace

void UIButton::setTitle(const std::string& title, unsigned state) {
    store(titles_, state, title, title.empty());
    updateContent();
}

std::string UIButton::titleForState(unsigned state) const {
    return lookup(titles_, state);
}

void UIButton::setTitleColor(const std::shared_ptr<UIColor>& color, unsigned state) {
    store(titleColors_, state, color, !color);
    updateContent();
}

std::shared_ptr<UIColor> UIButton::titleColorForState(unsigned state) const {
    return lookup(titleColors_, state);
}

std::shared_ptr<UIColor> UIButton::currentTitleColor() const {
    auto color = titleColorForState(state());
    return color ? color : UIColor::whiteColor();
}

void UIButton::setImage(const std::shared_ptr<UIImage>& image, unsigned state) {
    store(images_, state, image, !image);
    updateContent();
}

std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const {
    return lookup(images_, state);
}

void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets) {
    if (insets == contentEdgeInsets_) {
        return;
    }
    contentEdgeInsets_ = insets;
    contentSizeChanged();
}

void UIButton::stateDidChange() {
    updateContent();
}

void UIButton::updateContent() {
    // The label reports a changed text through contentSizeChanged; the image view's
    // image is checked here.
    auto image = currentImage();
    // Compares sizes rather than images, so swapping in an image of the same size causes no
    // relayout; a missing image counts as zero size.
    bool imageSizeChanged = [&] {
        auto old = imageView_->image();
        CGSize a = old ? old->size() : CGSize{}, b = image ? image->size() : CGSize{};
        return !(a == b);
    }();
    titleLabel_->setTextColor(currentTitleColor());
    imageView_->setImage(image);
    titleLabel_->setText(currentTitle());
    if (imageSizeChanged) {
        contentSizeChanged();
    }
}

void UIButton::contentSizeChanged() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

CGSize UIButton::imageSize() const {
    auto image = imageView_->image();
    return image ? image->size() : CGSize{};
}

CGSize UIButton::titleSize() const {
    // Infinite width and one line give the title's natural single-line size.
    return TextLayout::measure(titleLabel_->text(), titleLabel_->font(),
                               std::numeric_limits<CGFloat>::infinity(), 1);
}

CGSize UIButton::intrinsicContentSize() const {
    CGSize image = imageSize(), title = titleSize();
    const UIEdgeInsets& in = contentEdgeInsets_;
    // For example, an image of 20×20, a title of 40×17 and insets of 5 on every side give
    // 20+40+5+5 = 70 wide and max(20,17)+5+5 = 30 high.
    return {image.width + title.width + in.left + in.right,
            std::max(image.height, title.height) + in.top + in.bottom};
}

void UIButton::layoutSubviews() {
    UIControl::layoutSubviews();
    CGRect content = UIEdgeInsetsInsetRect(bounds(), contentEdgeInsets_);
    CGSize image = imageSize(), title = titleSize();
    // Room goes to the image first; the title takes what is left.
    CGFloat imageWidth = std::min(image.width, content.size.width);
    CGFloat titleWidth = std::min(title.width, content.size.width - imageWidth);
    CGFloat imageHeight = std::min(image.height, content.size.height);
    CGFloat titleHeight = std::min(title.height, content.size.height);
    // Centres the pair horizontally. For example, content 100 wide starting at 0 with widths 20
    // and 40 puts the image at x=20 and the title at x=40.
    CGFloat x = content.midX() - (imageWidth + titleWidth) / 2;
    imageView_->setFrame({x, content.midY() - imageHeight / 2, imageWidth, imageHeight});
    titleLabel_->setFrame({x + imageWidth, content.midY() - titleHeight / 2, titleWidth, titleHeight});
}
