#pragma once

#include "Orvalen/Views/UILabel/CHeaderUILabel.hpp"

#include <UIKit/UIImageView.hpp>
#include <UIKit/UIView.hpp>

#include <memory>

// The warning over the live preview while no face is found: a white face icon that bobs
// up and down without end, above the white header text "Missing a human face". It
// knows nothing of faces or cameras; its owner places it by its top edge and horizontal
// centre and hides or shows it.
//
// The panel has no size of its own, no background and no clipping: the icon (60 x 60,
// 30 points below the panel's own safe-area top) and the label (30 high, 10 points
// below the icon, as wide as its text) hang from the panel's top edge and centre and
// are drawn in full even when the panel has zero size.
//
// The bob starts inside the initialiser and runs for the panel's whole life, hidden or
// not: the icon rises 20 points over 1 s, then, after 0.25 s, sinks and rises again by
// 20 points, 1 s each way, forever. Its blocks and the first stage's completion hold
// the panel until they have run. A missing icon image leaves the icon view empty; its
// place and the bob stay the same. Main thread only.
class MissingFaceView : public UIView {
public:
    // The plain initialiser.
    static std::shared_ptr<MissingFaceView> make() { return UIView::make<MissingFaceView>(); }

private:
    virtual void setupUI();

public:
    // Starts the bob of the icon. Called once, by the initialisers.
    virtual void animateView();

private:
    virtual void addViews();

protected:
    // Builds the two children, label first.
    MissingFaceView();
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(NSCoder& coder) override;

private:
    const std::shared_ptr<CHeaderUILabel> camerAuthHeaderLabel_;
    const std::shared_ptr<UIImageView> faceIconImageView_;
};
