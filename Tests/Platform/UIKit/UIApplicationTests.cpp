/*
 * Tests how UIApplication opens URLs through an installed ApplicationCallLog opener. It records
 * each call with its kind, URL and options, reports the opener's answers, and runs completion on a
 * later run-loop turn rather than inside openURL. The fixture resets the application's test state
 * after every test, so an installed opener or a changed settings string cannot reach the next
 * test.
 */
#include "Support/TestClock.hpp"

#include <UIKit/Testing/ApplicationCallLog.hpp>
#include <UIKit/Testing/UIApplicationTestApi.hpp>
#include <UIKit/UIApplication.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
struct UIApplicationTest : testing::Test {
    void TearDown() override { UIApplicationTestApi::reset(); }
};
} // namespace

TEST_F(UIApplicationTest, HandsURLsToTheHostsOpenerAndCompletesOnALaterTurn) {
    auto log = ApplicationCallLog::install();
    auto url = NSURL::URLWithString("app-settings:");
    std::optional<bool> success;

    bool canOpen = UIApplication::shared().canOpenURL(url);
    // success is copied before runOnce, so an empty copy shows that the completion was deferred to
    // the next turn.
    UIApplication::shared().openURL(url, {{"key", "value"}}, [&](bool opened) { success = opened; });
    auto successInTheCall = success;
    RunLoop::main().runOnce();

    EXPECT_TRUE(canOpen);
    EXPECT_FALSE(successInTheCall.has_value());
    EXPECT_EQ(success, true);
    ASSERT_EQ(log->calls().size(), 2u);
    EXPECT_EQ(log->calls()[0].kind, ApplicationCallLog::Call::Kind::canOpenURL);
    EXPECT_EQ(log->calls()[1].kind, ApplicationCallLog::Call::Kind::openURL);
    EXPECT_EQ(log->calls()[1].url, "app-settings:");
    EXPECT_EQ(log->calls()[1].options, (UIApplicationOpenURLOptions{{"key", "value"}}));
}

TEST_F(UIApplicationTest, NothingOpensWithoutAnOpenerOrAURL) {
    struct Case {
        bool opener;
        bool url;
    };
    // There are two cases: no opener with a real URL, and an opener with a null URL. Each must
    // report false from both calls and record nothing. The state is reset inside the loop because
    // TearDown runs only once per test.
    for (Case c : std::vector<Case>{{false, true}, {true, false}}) {
        auto log = c.opener ? ApplicationCallLog::install() : nullptr;
        auto url = c.url ? NSURL::URLWithString("https://example.org") : nullptr;
        std::optional<bool> success;

        bool canOpen = UIApplication::shared().canOpenURL(url);
        UIApplication::shared().openURL(url, {}, [&](bool opened) { success = opened; });
        pumpMainLoop();

        EXPECT_FALSE(canOpen);
        EXPECT_EQ(success, false);
        EXPECT_TRUE(!log || log->calls().empty());
        UIApplicationTestApi::reset();
    }
}

TEST_F(UIApplicationTest, TheOpenersAnswersAreWhatTheApplicationReports) {
    auto log = ApplicationCallLog::install();
    // The opener refuses both calls. openURL must still forward the URL to it and report the
    // opener's false.
    log->setCanOpen(false);
    log->setOpens(false);
    auto url = NSURL::URLWithString("app-settings:");
    std::optional<bool> success;

    bool canOpen = UIApplication::shared().canOpenURL(url);
    UIApplication::shared().openURL(url, {}, [&](bool opened) { success = opened; });
    pumpMainLoop();

    EXPECT_FALSE(canOpen);
    EXPECT_EQ(success, false);
    EXPECT_EQ(log->openedURLs(), std::vector<std::string>{"app-settings:"});
}

TEST_F(UIApplicationTest, TheSettingsPageStringIsAURLUnlessATestSaysOtherwise) {
    auto shipped = UIApplicationOpenSettingsURLString();

    // shipped is read before the override. After the override, the reported string must no longer
    // parse as an NSURL.
    UIApplicationTestApi::setOpenSettingsURLString("");

    EXPECT_EQ(shipped, "app-settings:");
    EXPECT_NE(NSURL::URLWithString(shipped), nullptr);
    EXPECT_EQ(NSURL::URLWithString(UIApplicationOpenSettingsURLString()), nullptr);
}
