#pragma once

#include <UIKit/UIFont.hpp>

#include <gtest/gtest.h>

#include <string>

// The JosefinSans files of the example host, as fetched by tools/deps.sh.
inline std::string josefinSansFile(const std::string& weight) {
    return std::string(JOSEFIN_SANS_DIR) + "/" + weight + "/JosefinSans_" + weight + ".ttf";
}

// Adds JosefinSans Regular and SemiBold to the process, once.
inline void registerJosefinSans() {
    static const bool registered = UIFont::registerFontFile(josefinSansFile("400Regular")) &&
                                   UIFont::registerFontFile(josefinSansFile("600SemiBold"));
    ASSERT_TRUE(registered) << "the JosefinSans files are fetched by tools/deps.sh";
}
