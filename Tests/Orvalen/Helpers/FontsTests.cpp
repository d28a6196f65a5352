/*
 * Checks that each Fonts accessor gives the expected face and size once the Josefin Sans files are
 * registered, gives null without them, and looks its font up only once. Each test runs in a fresh
 * process so that neither cached lookups nor registered fonts carry over between tests.
 */
#include "Orvalen/Support/FreshProcess.hpp"

#include "Orvalen/Helpers/Fonts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// One accessor with its expected face name and point size; font returns a reference to a stored
// pointer, which lets tests compare addresses.
struct Member {
    const char* name;
    const std::shared_ptr<UIFont>& (*font)();
    const char* fontName;
    CGFloat size;
};

// Every member, in declaration order.
const Member kMembers[] = {
    {"Regular.fourteen", &Fonts::Regular::fourteen, "JosefinSans-Regular", 14},
    {"Regular.seventeen", &Fonts::Regular::seventeen, "JosefinSans-Regular", 17},
    {"Regular.eighteen", &Fonts::Regular::eighteen, "JosefinSans-Regular", 18},
    {"Regular.sixteen", &Fonts::Regular::sixteen, "JosefinSans-Regular", 16},
    {"Regular.fifteen", &Fonts::Regular::fifteen, "JosefinSans-Regular", 15},
    {"Regular.thirteen", &Fonts::Regular::thirteen, "JosefinSans-Regular", 13},
    {"Semibold.fourteen", &Fonts::Semibold::fourteen, "JosefinSans-SemiBold", 14},
    {"Semibold.sixteen", &Fonts::Semibold::sixteen, "JosefinSans-SemiBold", 16},
    {"Semibold.twenty", &Fonts::Semibold::twenty, "JosefinSans-SemiBold", 20},
    {"Semibold.twentyFour", &Fonts::Semibold::twentyFour, "JosefinSans-SemiBold", 24},
};

// JOSEFIN_SANS_DIR is a build-defined macro. A failed ASSERT here returns only from this helper,
// so the caller goes on and then fails at its own null checks.
void registerHostFonts() {
    const std::string dir = JOSEFIN_SANS_DIR;
    ASSERT_TRUE(UIFont::registerFontFile(dir + "/400Regular/JosefinSans_400Regular.ttf"));
    ASSERT_TRUE(UIFont::registerFontFile(dir + "/600SemiBold/JosefinSans_600SemiBold.ttf"));
}

} // namespace

TEST(Fonts, WithoutTheHostsFontsEveryMemberIsAbsent) {
    inFreshProcess([] {
        for (const auto& member : kMembers) {
            EXPECT_EQ(member.font(), nullptr) << member.name;
        }
    });
}

TEST(Fonts, WithTheHostsFontsEveryMemberHasItsFaceAndSize) {
    inFreshProcess([] {
        registerHostFonts();

        for (const auto& member : kMembers) {
            const auto& font = member.font();

            ASSERT_NE(font, nullptr) << member.name;
            EXPECT_EQ(font->fontName(), member.fontName) << member.name;
            EXPECT_EQ(font->pointSize(), member.size) << member.name;
            // The same address on a later call shows the accessor hands back one stored pointer
            // rather than looking up again.
            EXPECT_EQ(&member.font(), &font) << member.name;
        }
    });
}

// eighteen is read before registration and stays null after it, while seventeen, first read after
// registration, finds the font.
TEST(Fonts, EachMemberIsLookedUpOnceSoALaterFontIsNotPickedUp) {
    inFreshProcess([] {
        const auto& before = Fonts::Regular::eighteen();

        registerHostFonts();
        const auto& again = Fonts::Regular::eighteen();
        const auto& firstReadAfter = Fonts::Regular::seventeen();

        EXPECT_EQ(before, nullptr);
        EXPECT_EQ(again, nullptr);
        ASSERT_NE(firstReadAfter, nullptr);
        EXPECT_EQ(firstReadAfter->fontName(), "JosefinSans-Regular");
    });
}
