/*
 * Each accessor looks up its font from one of two PostScript names on its first call and keeps it
 * in a function-local static. It then returns a reference to that same pointer for the life of the
 * process.
 */
#include "Orvalen/Helpers/Fonts.hpp"

namespace {
// The Regular name serves every Regular size below, and the SemiBold name every Semibold size.
constexpr const char* kRegular = "JosefinSans-Regular";
constexpr const char* kSemiBold = "JosefinSans-SemiBold";
} // namespace

const std::shared_ptr<UIFont>& Fonts::Regular::fourteen() {
    // C++ runs a function-local static's initialiser once even when two threads arrive together,
    // so only one lookup is made. A face missing at that moment stays none, even if it is
    // registered later.
    static const auto font = UIFont::fontWithName(kRegular, 14);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Regular::seventeen() {
    static const auto font = UIFont::fontWithName(kRegular, 17);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Regular::eighteen() {
    static const auto font = UIFont::fontWithName(kRegular, 18);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Regular::sixteen() {
    static const auto font = UIFont::fontWithName(kRegular, 16);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Regular::fifteen() {
    static const auto font = UIFont::fontWithName(kRegular, 15);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Regular::thirteen() {
    static const auto font = UIFont::fontWithName(kRegular, 13);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Semibold::fourteen() {
    static const auto font = UIFont::fontWithName(kSemiBold, 14);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Semibold::sixteen() {
    static const auto font = UIFont::fontWithName(kSemiBold, 16);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Semibold::twenty() {
    static const auto font = UIFont::fontWithName(kSemiBold, 20);
    return font;
}

const std::shared_ptr<UIFont>& Fonts::Semibold::twentyFour() {
    static const auto font = UIFont::fontWithName(kSemiBold, 24);
    return font;
}
