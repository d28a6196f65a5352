#pragma once

#include <Foundation/NSObject.hpp>

#include <memory>
#include <string>

// A URL made from its text form. Nothing is fetched or resolved: the URL only carries
// its string and the parts read from it.
//
// Immutable once made, so it may be shared between threads.
class NSURL : public NSObject {
public:
    // The URL that `string` spells, or none when `string` is empty or is not a URL: a
    // character that a URL cannot hold unescaped (a space, a non-ASCII byte, a control
    // character, a bracket outside the host), a '%' without two hexadecimal digits, a
    // second '#', or text before the first ':' that is not a valid scheme (a letter
    // followed by letters, digits, '+', '-' or '.'). A string without a scheme is a
    // relative URL, as on the platform.
    static std::shared_ptr<NSURL> URLWithString(const std::string& string);

    // The string the URL was made from.
    const std::string& absoluteString() const { return string_; }
    // The scheme without its ':' ("https", "app-settings"); empty for a relative URL.
    const std::string& scheme() const { return scheme_; }

    bool isEqual(const NSURL& other) const { return string_ == other.string_; }

private:
    NSURL(std::string string, std::string scheme) : string_(std::move(string)), scheme_(std::move(scheme)) {}

    std::string string_;
    std::string scheme_;
};
