/*
 * Draws a face box overlay: the initialiser makes the view clear and touch-transparent, callers
 * write `boundingBox_`, and `draw` strokes it at the next display pass.
 */
#include "Orvalen/Views/UIView/FaceView.hpp"

#include <Dispatch/DispatchQueue.hpp>
#include <Dispatch/RunLoop.hpp>
#include <UIKit/UIGraphics.hpp>

#include <cstdio>
#include <cstdlib>

void FaceView::initWithFrame(const CGRect& frame) {
    boundingBox_ = CGRectZero;
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
}

bool FaceView::initWithCoder(NSCoder&) {
    boundingBox_ = CGRectZero;
    // The message is flushed before abort, so it reaches stderr even though the process ends
    // without normal cleanup.
    std::fputs("Fatal error: init(coder:) has not been implemented\n", stderr);
    std::fflush(stderr);
    std::abort();
}

void FaceView::clear() {
    // The strong reference keeps the view alive until the queued block runs.
    auto self = sharedAs<FaceView>();
    if (RunLoop::isMainThread()) {
        boundingBox_ = CGRectZero;
        DispatchQueue::main()->async([self] { self->setNeedsDisplay(); });
        return;
    }
    DispatchQueue::main()->async([self] {
        self->boundingBox_ = CGRectZero;
        self->setNeedsDisplay();
    });
}

void FaceView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        return;
    }
    context->setStrokeColor(0, 0, 0, 0.5);
    context->strokeRect(boundingBox_);
}
