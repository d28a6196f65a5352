#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <mutex>

// The process's fonts and text engine: one fontconfig configuration (the system's fonts
// plus the files added by hosts), one Pango font map on it and one Pango context for
// laying text out. Pango and fontconfig objects are not safe to share between threads,
// so every use of them holds `lock()`. Internal to the toolkit.
class TextSystem {
public:
    static TextSystem& shared();

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }

    // With the lock held.
    FcConfig* config() const { return config_; }
    PangoFontMap* fontMap() const { return fontMap_; }
    // Unhinted metrics and unrounded glyph positions: a layout measures the same at any
    // scale it is later drawn at.
    PangoContext* context() const { return context_; }
    // After the configuration gained fonts. With the lock held.
    void fontsChanged();

private:
    TextSystem();

    std::mutex mutex_;
    FcConfig* config_ = nullptr;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
};
