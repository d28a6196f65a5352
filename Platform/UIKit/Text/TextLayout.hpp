#pragma once

#include <CoreGraphics/CGGeometry.hpp>
#include <UIKit/NSTextAlignment.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UIFont.hpp>

#include <memory>
#include <string>

typedef struct _cairo cairo_t;

// Lays text out with Pango. Sizing and drawing share one layout step, so text drawn in
// the rectangle that `measure` gave breaks into the same lines.
//
// Lines wrap at word boundaries, and inside a word only when the word alone is wider
// than the line. A font that is none means UIFont::defaultFont(). `numberOfLines` 0
// means as many lines as the text needs; a positive number keeps that many at most and
// ends the last one with an ellipsis when text was left out.
class TextLayout {
public:
    // The size of the text's lines when they wrap at `maxWidth` (infinity or 0: no
    // wrapping), rounded up to whole points. Empty text has size zero.
    static CGSize measure(const std::string& text, const std::shared_ptr<UIFont>& font, CGFloat maxWidth,
                          int numberOfLines);

    // Draws the text into `rect` of the context's user space: lines wrap at the rect's
    // width and are aligned in it; the block of lines is centred vertically. Lines that
    // do not fit the rect's height are left out (at least one line is drawn), the last
    // one shown ending in an ellipsis. A colour that is none means black.
    static void draw(cairo_t* context, const std::string& text, const std::shared_ptr<UIFont>& font,
                     const std::shared_ptr<UIColor>& colour, const CGRect& rect, NSTextAlignment alignment,
                     int numberOfLines);

    // The PostScript name of the face the text engine really uses for `font`.
    static std::string resolvedFaceName(const std::shared_ptr<UIFont>& font);
};
