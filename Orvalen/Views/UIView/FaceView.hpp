#pragma once

#include <UIKit/UIView.hpp>

#include <memory>

// A transparent overlay that outlines one rectangle (the box around a face) in
// half-transparent black. It draws exactly the rectangle it is given, in its own
// coordinates, and never takes touches.
//
// A new rectangle shows at the next drawing pass: whoever assigns `boundingBox` also
// asks for a redraw (`setNeedsDisplay`). `clear()` does both.
class FaceView : public UIView {
public:
    static std::shared_ptr<FaceView> make(const CGRect& frame = CGRectZero) {
        return UIView::make<FaceView>(frame);
    }

    virtual CGRect boundingBox() const { return boundingBox_; }
    virtual void setBoundingBox(const CGRect& box) { boundingBox_ = box; }
    // Sets the box to the zero rectangle and posts a redraw to the main queue; it returns
    // before the redraw. From another thread the write moves onto the main queue with the
    // redraw, so it never meets a drawing pass.
    virtual void clear();

    // Strokes `boundingBox` in black at alpha 0.5 with the context's line width; without
    // a current graphics context it draws nothing.
    void draw(const CGRect& rect) override;

protected:
    FaceView() = default;
    void initWithFrame(const CGRect& frame) override;
    // Decoding is not supported: ends the process.
    bool initWithCoder(NSCoder& coder) override;

private:
    CGRect boundingBox_ = CGRectZero;
};
