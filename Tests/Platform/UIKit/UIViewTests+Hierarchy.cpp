/*
 * Checks the subview tree: subview and sublayer order stay in step, a view has one superview at a
 * time, removal lets the view go, and cycles are refused.
 */
#include <UIKit/UIView.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// Has no members and differs from UIView only in its dynamic type.
class OtherView : public UIView {};
} // namespace

TEST(UIView, SubviewsAndTheirLayersKeepOneOrder) {
    auto parent = UIView::make();
    auto a = UIView::make(), b = UIView::make(), c = UIView::make();
    auto foreign = CALayer::make();
    parent->addSubview(a);
    parent->layer()->addSublayer(foreign);
    parent->addSubview(b);
    parent->addSubview(c);

    parent->bringSubviewToFront(a);
    parent->addSubview(b); // re-adding moves to the top too

    // The foreign layer was added between a and b, yet it ends lowest. a and b have since moved
    // above it, and c was added after it.
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{c, a, b}));
    EXPECT_EQ(parent->layer()->sublayers(),
              (std::vector<std::shared_ptr<CALayer>>{foreign, c->layer(), a->layer(), b->layer()}));
}

TEST(UIView, AddingToAnotherSuperviewTakesTheViewFromTheFirst) {
    auto first = UIView::make(), second = UIView::make(), child = UIView::make();
    first->addSubview(child);

    second->addSubview(child);

    EXPECT_TRUE(first->subviews().empty());
    EXPECT_TRUE(first->layer()->sublayers().empty());
    EXPECT_EQ(child->superview(), second);
}

TEST(UIView, RemoveFromSuperviewReleasesTheView) {
    auto parent = UIView::make();
    std::weak_ptr<UIView> weak;
    {
        auto child = UIView::make();
        weak = child;
        parent->addSubview(child);
    }

    // The lock's temporary reference ends with this statement, so once the superview lets go
    // nothing holds the child.
    weak.lock()->removeFromSuperview();

    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(parent->subviews().empty());
}

TEST(UIView, RefusesCyclesInTheTree) {
    auto parent = UIView::make(), child = UIView::make();
    parent->addSubview(child);

    // Each call would close a loop, the second onto the view itself, so the tree must stay as it
    // was.
    child->addSubview(parent);
    parent->addSubview(parent);

    EXPECT_EQ(parent->superview(), nullptr);
    EXPECT_EQ(parent->subviews().size(), 1u);
}

TEST(UIView, SubviewsCanBeTestedForTheirDynamicType) {
    auto parent = UIView::make();
    parent->addSubview(UIView::make());
    parent->addSubview(UIView::make<OtherView>());

    int others = 0;
    for (const auto& v : parent->subviews()) {
        // The comparison adds 1 or 0.
        others += std::dynamic_pointer_cast<OtherView>(v) != nullptr;
    }

    EXPECT_EQ(others, 1);
}
