/*
 * Checks a subclass's set-up through the frame, plain and decoding initialisers, the starting
 * property values, background colour and clipping held by the layer, and tint taken from the
 * superview.
 */
#include <UIKit/UIView.hpp>
#include <gtest/gtest.h>

namespace {
// Records that its set-up ran, as the component's views do in their initialisers.
class SetUpView : public UIView {
public:
    // Counts set-up runs, so a second trip through an initialiser would show as 2.
    int setUpRuns = 0;
    // Holds the frame as it stood when set-up ran, which reveals the rect the initialiser
    // received.
    CGRect frameAtSetUp{};

protected:
    void initWithFrame(const CGRect& frame) override {
        UIView::initWithFrame(frame);
        setUp();
    }
    // When base decoding fails, set-up is skipped and false is returned, which makes makeWithCoder
    // yield null.
    bool initWithCoder(NSCoder& coder) override {
        if (!UIView::initWithCoder(coder)) {
            return false;
        }
        setUp();
        return true;
    }

private:
    void setUp() {
        ++setUpRuns;
        frameAtSetUp = frame();
    }
};

} // namespace

TEST(UIView, PlainInitialiserRoutesToTheFrameInitialiserWithTheZeroRect) {
    auto plain = UIView::make<SetUpView>();
    auto framed = UIView::make<SetUpView>({1, 2, 3, 4});

    EXPECT_EQ(plain->setUpRuns, 1);
    EXPECT_EQ(plain->frameAtSetUp, CGRectZero);
    EXPECT_EQ(framed->frameAtSetUp, (CGRect{1, 2, 3, 4}));
    // Only the end of the name is compared, since it carries a qualifying prefix.
    EXPECT_TRUE(plain->className().ends_with("::SetUpView")) << plain->className();
}

TEST(UIView, DecodingInitialiserYieldsAViewOnlyWhenDecodingSucceeds) {
    NSCoder ok = NSCoder::decoding({0, 0, 5, 5});
    NSCoder bad = NSCoder::failing();

    // `ok` decodes the frame {0,0,5,5}. `bad` fails, so no view comes back for it.
    auto decoded = UIView::makeWithCoder<SetUpView>(ok);
    auto failed = UIView::makeWithCoder<SetUpView>(bad);

    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->setUpRuns, 1);
    EXPECT_EQ(decoded->frame(), (CGRect{0, 0, 5, 5}));
    EXPECT_EQ(failed, nullptr);
}

TEST(UIView, StartsWithThePlatformDefaults) {
    auto view = UIView::make();

    EXPECT_EQ(view->backgroundColor(), nullptr);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_TRUE(view->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(view->autoresizingMask(), UIViewAutoresizingNone);
    EXPECT_FALSE(view->clipsToBounds());
    EXPECT_TRUE(view->transform().isIdentity());
    EXPECT_EQ(*view->tintColor(), *UIColor::systemBlueColor());
}

TEST(UIView, BackgroundColourIsTheLayersAndClipsToBoundsIsMasksToBounds) {
    auto view = UIView::make();

    view->setBackgroundColor(UIColor::whiteColor());
    view->setClipsToBounds(true);
    // Taken before the layer is touched. Shared pointers compare by identity, so the view must
    // return the very object it was given.
    auto afterView = view->backgroundColor();
    // The view's colour reads through from the layer, so this change shows on the view and is
    // compared by value.
    view->layer()->setBackgroundColor(CGColor::clear());

    EXPECT_EQ(afterView, UIColor::whiteColor());
    EXPECT_EQ(*view->backgroundColor(), *UIColor::clearColor());
    EXPECT_TRUE(view->layer()->masksToBounds());
}

TEST(UIView, TintComesFromTheNearestViewThatHasOne) {
    auto parent = UIView::make(), child = UIView::make();
    parent->addSubview(child);

    // The child has no tint of its own, even though it joined before this call, so it reports its
    // superview's.
    parent->setTintColor(UIColor::whiteColor());

    EXPECT_EQ(child->tintColor(), UIColor::whiteColor());
}
