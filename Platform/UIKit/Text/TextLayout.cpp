/*
 * Measures and draws text with Pango, both through makeLayout, so a size from measure and a later
 * draw break the text the same way. The font is resolved before the text system's lock is taken,
 * then the lock is held while Pango objects exist. makeLayout wraps, aligns, counts the lines
 * allowed by numberOfLines and a height limit, and ellipsizes when it keeps fewer than the text
 * has; callers own and unref the layout it returns.
 */
#include <UIKit/Text/TextLayout.hpp>

#include <UIKit/Text/TextSystem.hpp>

#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <cmath>
#include <limits>

namespace {

// measure passes this as the height limit, so measured text is never cut short by height.
constexpr CGFloat kUnbounded = std::numeric_limits<CGFloat>::infinity();

// Infinity, NaN, zero and negative lengths all mean no limit; a width of 0 therefore means no
// wrapping.
bool isBounded(CGFloat length) {
    return std::isfinite(length) && length > 0;
}

// Before taking the text system's lock: the default font is looked up under it.
std::shared_ptr<UIFont> resolve(const std::shared_ptr<UIFont>& font) {
    return font ? font : UIFont::defaultFont();
}

PangoFontDescription* describe(const std::shared_ptr<UIFont>& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font->familyName().c_str());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(font->weight()));
    pango_font_description_set_style(description, font->slant() == UIFont::Slant::italic ? PANGO_STYLE_ITALIC
                                                  : font->slant() == UIFont::Slant::oblique
                                                      ? PANGO_STYLE_OBLIQUE
                                                      : PANGO_STYLE_NORMAL);
    int width = font->width();
    // Buckets the font's width value into Pango's nine stretches: 100 gives normal, 120 gives
    // expanded (above 118, at most 138).
    PangoStretch stretch = width <= 56    ? PANGO_STRETCH_ULTRA_CONDENSED
                           : width <= 69  ? PANGO_STRETCH_EXTRA_CONDENSED
                           : width <= 81  ? PANGO_STRETCH_CONDENSED
                           : width <= 93  ? PANGO_STRETCH_SEMI_CONDENSED
                           : width <= 106 ? PANGO_STRETCH_NORMAL
                           : width <= 118 ? PANGO_STRETCH_SEMI_EXPANDED
                           : width <= 138 ? PANGO_STRETCH_EXPANDED
                           : width <= 175 ? PANGO_STRETCH_EXTRA_EXPANDED
                                          : PANGO_STRETCH_ULTRA_EXPANDED;
    pango_font_description_set_stretch(description, stretch);
    // A point is one unit of user space, whatever the font map's resolution.
    pango_font_description_set_absolute_size(description, font->pointSize() * PANGO_SCALE);
    return description;
}

// Bottom of line `index` (0-based) in Pango units.
int lineBottom(PangoLayout* layout, int index) {
    // An index past the last line stops the iterator on the last line, so its bottom is returned
    // instead.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    for (int i = 0; i < index && pango_layout_iter_next_line(iter); ++i) {
    }
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    pango_layout_iter_free(iter);
    return logical.y + logical.height;
}

// The one layout step behind measuring and drawing. With the text system's lock held.
PangoLayout* makeLayout(const std::string& text, const std::shared_ptr<UIFont>& font, CGFloat width,
                        int numberOfLines, CGFloat maxHeight, NSTextAlignment alignment) {
    PangoLayout* layout = pango_layout_new(TextSystem::shared().context());
    PangoFontDescription* description = describe(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Only natural alignment picks its direction from the text; left, natural and justified all
    // align left.
    pango_layout_set_auto_dir(layout, alignment == NSTextAlignment::natural);
    pango_layout_set_justify(layout, alignment == NSTextAlignment::justified);
    pango_layout_set_alignment(layout, alignment == NSTextAlignment::center  ? PANGO_ALIGN_CENTER
                                       : alignment == NSTextAlignment::right ? PANGO_ALIGN_RIGHT
                                                                             : PANGO_ALIGN_LEFT);
    if (isBounded(width)) {
        // Width in Pango units is rounded down: 100.7 points gives floor(100.7 × 1024) = 103116.
        pango_layout_set_width(layout, static_cast<int>(std::floor(width * PANGO_SCALE)));
    }

    // Counted after the width is set, so this is the number of wrapped lines.
    int lines = pango_layout_get_line_count(layout);
    // A numberOfLines of 0 or less keeps every line; 5 on a 3-line text keeps 3.
    int allowed = numberOfLines > 0 ? std::min(numberOfLines, lines) : lines;
    if (isBounded(maxHeight)) {
        int fitting = 1;
        while (fitting < allowed && lineBottom(layout, fitting) <= maxHeight * PANGO_SCALE) {
            ++fitting;
        }
        allowed = fitting;
    }
    if (allowed < lines) {
        // Pango ellipsizes only a layout with a width; a layout that does not wrap gets
        // one wide enough for its longest line.
        if (!isBounded(width)) {
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            // Only reached when lines were cut, which without a width can happen only through
            // explicit line breaks.
            pango_layout_set_width(layout, logical.x + logical.width);
        }
        // Height of the lines kept, plus slack so rounding cannot drop the last of them.
        int keptHeight = lineBottom(layout, allowed - 1);
        int nextHeight = lineBottom(layout, allowed) - keptHeight;
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        // With 20-point lines and 2 kept: 40 plus half of 20 gives a 50-point height, past the
        // second line but short of the third.
        pango_layout_set_height(layout, keptHeight + nextHeight / 2);
    }
    return layout;
}

} // namespace

CGSize TextLayout::measure(const std::string& text, const std::shared_ptr<UIFont>& font, CGFloat maxWidth,
                           int numberOfLines) {
    if (text.empty()) {
        // Returns before taking the lock or building a layout.
        return {};
    }
    auto resolved = resolve(font);
    auto lock = TextSystem::shared().lock();
    PangoLayout* layout =
        makeLayout(text, resolved, maxWidth, numberOfLines, kUnbounded, NSTextAlignment::left);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    // Rounded up to whole points: 40.2 gives 41. The logical rectangle's x offset is not included.
    return {std::ceil(static_cast<CGFloat>(logical.width) / PANGO_SCALE),
            std::ceil(static_cast<CGFloat>(logical.height) / PANGO_SCALE)};
}

void TextLayout::draw(cairo_t* context, const std::string& text, const std::shared_ptr<UIFont>& font,
                      const std::shared_ptr<UIColor>& colour, const CGRect& rect, NSTextAlignment alignment,
                      int numberOfLines) {
    if (context == nullptr || text.empty()) {
        return;
    }
    // A rect with negative width or height is turned into the same area with positive size first.
    CGRect box = rect.standardized();
    auto resolved = resolve(font);
    auto lock = TextSystem::shared().lock();
    PangoLayout* layout =
        makeLayout(text, resolved, box.size.width, numberOfLines, box.size.height, alignment);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Height of the lines actually kept, after any cut for the rect's height.
    CGFloat height = static_cast<CGFloat>(logical.height) / PANGO_SCALE;

    const auto& ink = colour ? colour : UIColor::blackColor();
    // Saved and restored so the text colour and moved point do not leak into the caller's context.
    cairo_save(context);
    cairo_set_source_rgba(context, ink->red(), ink->green(), ink->blue(), ink->alpha());
    // Centres the block: a 50-point rect with 40 points of text starts 5 points down; text taller
    // than the rect starts above it.
    cairo_move_to(context, box.origin.x, box.origin.y + (box.size.height - height) / 2);
    pango_cairo_show_layout(context, layout);
    cairo_restore(context);
    g_object_unref(layout);
}

std::string TextLayout::resolvedFaceName(const std::shared_ptr<UIFont>& font) {
    auto resolved = resolve(font);
    auto& system = TextSystem::shared();
    auto lock = system.lock();
    PangoFontDescription* description = describe(resolved);
    PangoFont* loaded = pango_font_map_load_font(system.fontMap(), system.context(), description);
    pango_font_description_free(description);
    std::string name;
    // Only fontconfig-backed fonts carry a pattern to read the name from; otherwise the result
    // stays empty.
    if (loaded != nullptr && PANGO_IS_FC_FONT(loaded)) {
        FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(loaded));
        FcChar8* value = nullptr;
        if (pattern != nullptr &&
            FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch) {
            // Copied into the string before the font is released, since the pattern belongs to the
            // font.
            name = reinterpret_cast<const char*>(value);
        }
    }
    if (loaded != nullptr) {
        g_object_unref(loaded);
    }
    return name;
}
