#include <UIKit/Text/TextSystem.hpp>

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdio>

// Sanitizer builds only. Weak, so that another library may bring its own list; the
// lead's list then has to carry these lines too.
#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps the links inside its patterns as offsets, not pointers, so the leak
// checker cannot follow them from the configuration this process keeps and reports the
// fonts it holds as leaked.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
#if defined(__SANITIZE_THREAD__)
// Pango matches fonts on threads of its own and hands the results over with glib's
// futex-based locks, which the race detector cannot see; every use of Pango here is
// serialised by the text system's mutex.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\nrace:libglib-2.0.so\n";
}
#endif

TextSystem& TextSystem::shared() {
    // Kept until the process ends: fonts and layouts may be used during static
    // destruction of other objects.
    static TextSystem* system = new TextSystem();
    return *system;
}

TextSystem::TextSystem() {
    config_ = FcInitLoadConfigAndFonts();
    if (config_ == nullptr) {
        std::fprintf(stderr,
                     "The font configuration could not be loaded; only application fonts are available.\n");
        config_ = FcConfigCreate();
    }
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);

    context_ = pango_font_map_create_context(fontMap_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
}

void TextSystem::fontsChanged() {
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_));
    pango_context_changed(context_);
}
