#include <Foundation/NSURL.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(NSURL, KeepsTheStringAndReadsTheScheme) {
    struct Case {
        std::string string;
        std::string scheme;
    };
    const std::vector<Case> cases = {
        {"app-settings:", "app-settings"},
        {"https://example.org/a%20b?q=1#top", "https"},
        {"mailto:someone@example.org", "mailto"},
        {"http://[::1]:8080/", "http"},
        {"x+y.z-w:rest", "x+y.z-w"},
        {"relative/path?x=1", ""}, // no scheme: a relative URL
        {"/a:b", ""},              // a ':' after the first '/' belongs to the path
    };

    for (const Case& c : cases) {
        auto url = NSURL::URLWithString(c.string);

        ASSERT_NE(url, nullptr) << c.string;
        EXPECT_EQ(url->absoluteString(), c.string);
        EXPECT_EQ(url->scheme(), c.scheme) << c.string;
    }
}

TEST(NSURL, GivesNoURLForTextThatIsNoURL) {
    const std::vector<std::string> cases = {
        "",                       // empty
        "app settings:",          // space
        "https://exämple.org",    // non-ASCII
        "tab\there",              // control character
        "1app:",                  // scheme starting with a digit
        ":nothing",               // empty scheme
        "a_b:c",                  // '_' is not a scheme character
        "https://x.org/%4",       // cut escape
        "https://x.org/%zz",      // escape without hex digits
        "https://x.org/a#b#c",    // two fragments
        "https://x.org/[a]",      // brackets outside the host
        "https://x.org/\"quote\"" // quote
    };

    for (const std::string& string : cases) {
        EXPECT_EQ(NSURL::URLWithString(string), nullptr) << string;
    }
}
