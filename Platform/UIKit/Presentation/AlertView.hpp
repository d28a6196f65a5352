#pragma once

#include <UIKit/UIAlertAction.hpp>
#include <UIKit/UIButton.hpp>
#include <UIKit/UILabel.hpp>
#include <UIKit/UIView.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace detail {

// What an alert controller shows: a dim veil over its whole bounds and, centred on it,
// a rounded box with the title (bold, 17 points), the message (13 points), both
// centred and wrapped, and one button per action (17 points; bold for a cancel action,
// red for a destructive one), side by side for two actions, stacked otherwise, with
// hairlines between them. The veil and the box take every touch the buttons do not.
// Main thread only.
class AlertView : public UIView {
public:
    static constexpr CGFloat boxWidth = 270;
    static constexpr CGFloat buttonHeight = 44;

    void setTexts(const std::optional<std::string>& title, const std::optional<std::string>& message);
    // Replaces the buttons; a tap on the button of action i calls `onPick(i)`.
    void setActions(const std::vector<std::shared_ptr<UIAlertAction>>& actions,
                    std::function<void(std::size_t)> onPick);

    const std::shared_ptr<UIView>& box() const { return box_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttons_; }

    void layoutSubviews() override;

protected:
    AlertView();
    void initWithFrame(const CGRect& frame) override;

private:
    std::shared_ptr<UIView> box_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
    std::vector<std::shared_ptr<UIView>> separators_;
};

} // namespace detail
