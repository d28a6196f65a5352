/*
 * Checks a URL's text in one pass and keeps the string with its scheme. A leading scheme is split
 * off only when its ':' comes before any '/', '?' or '#'. The authority range found after that ':'
 * is the only place where brackets may appear.
 */
#include <Foundation/NSURL.hpp>

#include <cctype>
#include <cstring>

namespace {
bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters a URL may hold unescaped, brackets apart (they belong to the host only).
bool isURLCharacter(char c) {
    return isAlpha(c) || isDigit(c) || std::strchr("-._~:/?#@!$&'()*+,;=", c) != nullptr;
}

bool isValidScheme(const std::string& scheme) {
    if (scheme.empty() || !isAlpha(scheme[0])) {
        return false;
    }
    for (char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// The range of the authority ("//host:port"), where an IP literal may use brackets.
std::pair<std::size_t, std::size_t> authorityRange(const std::string& string, std::size_t afterScheme) {
    if (string.compare(afterScheme, 2, "//") != 0) {
        return {0, 0};
    }
    std::size_t begin = afterScheme + 2;
    std::size_t end = string.find_first_of("/?#", begin);
    return {begin, end == std::string::npos ? string.size() : end};
}
} // namespace

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& string) {
    if (string.empty()) {
        return nullptr;
    }
    std::string scheme;
    std::size_t afterScheme = 0;
    std::size_t colon = string.find(':');
    std::size_t firstDelimiter = string.find_first_of("/?#");
    // A ':' after a delimiter, as in "a/b:c", belongs to the path, so the string is relative with
    // an empty scheme.
    if (colon != std::string::npos && colon < firstDelimiter) {
        scheme = string.substr(0, colon);
        if (!isValidScheme(scheme)) {
            return nullptr;
        }
        afterScheme = colon + 1;
    }
    auto [authorityBegin, authorityEnd] = authorityRange(string, afterScheme);
    bool seenFragment = false;
    for (std::size_t i = 0; i < string.size(); ++i) {
        char c = string[i];
        if (c == '%') {
            // The two digits must lie inside the string: "a%4" fails because i + 2 equals the size
            // 3; on success the loop skips both digits.
            if (i + 2 >= string.size() || !isHex(string[i + 1]) || !isHex(string[i + 2])) {
                return nullptr;
            }
            i += 2;
        } else if (c == '[' || c == ']') {
            if (i < authorityBegin || i >= authorityEnd) {
                return nullptr;
            }
        } else if (c == '#') {
            if (seenFragment) {
                return nullptr;
            }
            seenFragment = true;
        } else if (!isURLCharacter(c)) {
            return nullptr;
        }
    }
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<NSURL>(new NSURL(string, std::move(scheme)));
}
