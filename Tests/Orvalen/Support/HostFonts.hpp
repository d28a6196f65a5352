#pragma once

#include <UIKit/UIFont.hpp>
#include <gtest/gtest.h>

#include <string>

// Adds the example host's JosefinSans faces to the process, once. The theme's fonts are
// looked up once per process, so every test of this suite that builds styled controls
// calls this first; a test that wants them absent runs in a fresh process instead.
inline void registerHostFonts() {
    static const bool registered = [] {
        const std::string dir = JOSEFIN_SANS_DIR;
        return UIFont::registerFontFile(dir + "/400Regular/JosefinSans_400Regular.ttf") &&
               UIFont::registerFontFile(dir + "/600SemiBold/JosefinSans_600SemiBold.ttf");
    }();
    ASSERT_TRUE(registered) << "the JosefinSans files are fetched by tools/deps.sh";
}
