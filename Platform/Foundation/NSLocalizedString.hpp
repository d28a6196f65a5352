#pragma once

#include <Foundation/Bundle.hpp>

#include <string>

// The main bundle's translation of `key` (the English text) for the user's current
// language, or the key itself when there is none or the main bundle has no catalogue.
// Only the main bundle is consulted. `comment` is for translators and is not used.
inline std::string NSLocalizedString(const std::string& key, const std::string& comment = "") {
    (void)comment;
    return Bundle::mainBundle()->localizedStringForKey(key, "", "");
}
