/*
 * Checks font lookup and registration. fontWithName matches only exact PostScript names of
 * registered faces, and registerFontFile adds a face for the rest of the process and reports
 * failures on stderr. The system, bold system and default fonts share one sans family. Tests that
 * look up the Josefin Sans faces call registerJosefinSans first.
 */
#include "Platform/UIKit/Support/TestFonts.hpp"

#include <UIKit/Text/TextLayout.hpp>
#include <UIKit/UIFont.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UIFont, FindsAFaceByItsExactPostScriptName) {
    registerJosefinSans();
    struct Case {
        const char* name;
        int weight;
    };
    const Case cases[] = {{"JosefinSans-Regular", 400}, {"JosefinSans-SemiBold", 600}};

    for (const auto& c : cases) {
        auto font = UIFont::fontWithName(c.name, 20);

        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(font->fontName(), c.name);
        EXPECT_EQ(font->familyName(), "Josefin Sans");
        EXPECT_EQ(font->weight(), c.weight);
        EXPECT_EQ(font->pointSize(), 20);
        // TextLayout resolves the font to the same face name the font reports, so text is laid out
        // in that face.
        EXPECT_EQ(TextLayout::resolvedFaceName(font), c.name);
    }
}

TEST(UIFont, UnknownOrInexactNamesGiveNone) {
    registerJosefinSans();

    // A different case, the family alone, a spaced name and the empty string all fail; only the
    // full, exact name matches.
    for (const char* name :
         {"NoSuchFont-Regular", "josefinsans-regular", "JosefinSans", "Josefin Sans", ""}) {
        EXPECT_EQ(UIFont::fontWithName(name, 14), nullptr) << name;
    }
}

TEST(UIFont, FaceIsAbsentUntilItsFileIsRegistered) {
    // Registering is for the rest of the process, so this runs in a process of its own.
    EXPECT_EXIT(
        {
            bool absentBefore = UIFont::fontWithName("JosefinSans-Thin", 14) == nullptr;
            bool registered = UIFont::registerFontFile(josefinSansFile("100Thin"));
            auto after = UIFont::fontWithName("JosefinSans-Thin", 14);
            std::exit(absentBefore && registered && after && after->fontName() == "JosefinSans-Thin" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(UIFont, RegisteringAMissingFileOrANonFontFailsWithAMessage) {
    // This file exists in the font directory but is not a font, so registering it gives the
    // not-a-font message instead of the missing-file one.
    const std::string notAFont = std::string(JOSEFIN_SANS_DIR) + "/LICENSE_FONT";

    testing::internal::CaptureStderr();
    bool missing = UIFont::registerFontFile("/nonexistent/Font.ttf");
    bool text = UIFont::registerFontFile(notAFont);
    std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(missing);
    EXPECT_FALSE(text);
    EXPECT_NE(messages.find("/nonexistent/Font.ttf does not exist"), std::string::npos) << messages;
    EXPECT_NE(messages.find(notAFont + " holds no font"), std::string::npos) << messages;
}

TEST(UIFont, DefaultFontIsTheSystemSansFaceAtSeventeenPoints) {
    auto system = UIFont::systemFontOfSize(12);

    // Compared against a system font made first; its size is the label font size, 17 points.
    auto fallback = UIFont::defaultFont();

    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(UIFont::labelFontSize(), 17);
    EXPECT_EQ(fallback->pointSize(), 17);
    EXPECT_EQ(fallback->fontName(), system->fontName());
    EXPECT_FALSE(fallback->fontName().empty());
    // A null font resolves to the default face.
    EXPECT_EQ(TextLayout::resolvedFaceName(nullptr), fallback->fontName());
}

TEST(UIFont, TheBoldSystemFontIsTheSystemFamilyInBold) {
    auto regular = UIFont::systemFontOfSize(17);

    auto bold = UIFont::boldSystemFontOfSize(17);

    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->familyName(), regular->familyName());
    EXPECT_EQ(bold->pointSize(), 17);
    // Weight 600 is the line: bold is at or above it, regular below.
    EXPECT_GE(bold->weight(), 600);
    EXPECT_LT(regular->weight(), 600);
}

TEST(UIFont, FontWithSizeKeepsTheFace) {
    registerJosefinSans();
    auto font = UIFont::fontWithName("JosefinSans-SemiBold", 20);

    auto bigger = font->fontWithSize(24);

    EXPECT_EQ(bigger->fontName(), "JosefinSans-SemiBold");
    EXPECT_EQ(bigger->pointSize(), 24);
    // fontWithSize returns a separate font; the original keeps 20 points.
    EXPECT_EQ(font->pointSize(), 20);
}
