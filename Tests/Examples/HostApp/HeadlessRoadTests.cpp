/*
 * Drives the host road tick by tick with a headless user through each starting permission and
 * answer. For each case it checks the outcome, the states reached, one numbered screenshot per
 * state, the host's photo count and what the road said. It also checks that a missing step or a
 * too-short step limit stalls the road with a message.
 */
#include "HeadlessRoad.hpp"

#include "Examples/Support/HostRoad.hpp"

#include <UIKit/Testing/ApplicationCallLog.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Runs the road to its end with the detector answering `face` on every frame; gives up
// (failing the test) after a generous number of frames.
void runToEnd(HostRoad& road, HeadlessRoad& user, bool face = true) {
    user.start();
    // At most 9000 ticks, each telling the detector whether a face is seen.
    for (int frame = 0; frame < 30 * 300 && user.outcome() == HeadlessRoad::Outcome::running; ++frame) {
        road.tick(face);
    }
    // An ASSERT in a helper returns only from the helper, so the caller's checks still run after
    // this failure.
    ASSERT_NE(user.outcome(), HeadlessRoad::Outcome::running) << "the road never ended";
    // Pending writes finish and their callbacks reach the main loop before anything is checked.
    road.application->writer()->waitUntilIdle();
    pumpMainLoop();
}

std::vector<std::string> screenshotsIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Received photos, named "photo-", are not screenshots.
        if (name.rfind("photo-", 0) != 0) {
            names.push_back(name);
        }
    }
    // Sorted because directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST(HeadlessRoad, EveryStartingPermissionAndAnswerTakesItsRoadWithAScreenshotPerState) {
    const std::vector<std::string> photoRoad{"tooltip", "face",         "confirmation",
                                             "retake",  "second-photo", "host-with-photo"};
    // Returns a new list, `first` followed by `rest`.
    auto after = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const std::vector<std::string> refusal{"settings-alert", "permission-again", "settings-alert-again",
                                           "refused"};
    struct Case {
        const char* name;
        AVAuthorizationStatus permission;
        bool allow;
        HeadlessRoad::Outcome outcome;
        std::vector<std::string> states;
    };
    // Already-granted access skips the permission and prompt screens; denied and restricted show
    // the permission screen but no system prompt.
    const Case cases[] = {
        {"asked, allowed", AVAuthorizationStatus::notDetermined, true, HeadlessRoad::Outcome::photoReceived,
         after({"permission", "prompt"}, photoRoad)},
        {"granted at start", AVAuthorizationStatus::authorized, false, HeadlessRoad::Outcome::photoReceived,
         photoRoad},
        {"asked, refused", AVAuthorizationStatus::notDetermined, false, HeadlessRoad::Outcome::refused,
         after({"permission", "prompt"}, refusal)},
        {"denied at start", AVAuthorizationStatus::denied, true, HeadlessRoad::Outcome::refused,
         after({"permission"}, refusal)},
        {"restricted at start", AVAuthorizationStatus::restricted, true, HeadlessRoad::Outcome::refused,
         after({"permission"}, refusal)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostRoad road(c.permission);
        auto opener = ApplicationCallLog::install();
        // Whether a prompt is expected, the answer to give and a step limit of 20 s.
        HeadlessRoad user(*road.application, c.permission == AVAuthorizationStatus::notDetermined, c.allow,
                          20);

        runToEnd(road, user);

        EXPECT_EQ(user.outcome(), c.outcome) << user.problem();
        EXPECT_EQ(user.statesReached(), c.states);
        std::vector<std::string> files;
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            // Two-digit numbering: index 0 gives "01-permission.png", index 9 gives "10-…".
            files.push_back((i < 9 ? "0" : "") + std::to_string(i + 1) + "-" + c.states[i] + ".png");
        }
        EXPECT_EQ(screenshotsIn(road.folder), files);
        const auto& host = *road.application->host();
        if (c.outcome == HeadlessRoad::Outcome::photoReceived) {
            EXPECT_EQ(host.photoCount(), 1);
            EXPECT_EQ(host.presentedViewController(), nullptr);
            EXPECT_TRUE(fs::is_regular_file(road.folder / "photo-1.png"));
            EXPECT_TRUE(road.said("Photo 1 received, 48x64: " + (road.folder / "photo-1.png").string()));
        } else {
            EXPECT_EQ(host.photoCount(), 0);
            // The refusal road ends by opening settings through the logged opener.
            ASSERT_EQ(opener->calls().size(), 2u); // "Settings": can it open, then open
            EXPECT_EQ(opener->calls()[1].url, "app-settings:");
            EXPECT_TRUE(road.said("camera access was refused"));
        }
    }
}

TEST(HeadlessRoad, AStepThatDoesNotComeEndsTheRoadSayingWhatDidNotHappen) {
    HostRoad road(AVAuthorizationStatus::authorized);
    HeadlessRoad user(*road.application, false, true, 3);

    runToEnd(road, user, false);

    EXPECT_EQ(user.outcome(), HeadlessRoad::Outcome::stalled);
    EXPECT_EQ(user.problem(), "no face seen in 3 s");
    EXPECT_EQ(user.statesReached(), std::vector<std::string>{"tooltip"});
    EXPECT_TRUE(road.said("The road stopped: no face seen in 3 s."));
    EXPECT_EQ(road.application->host()->photoCount(), 0);
}

TEST(HeadlessRoad, AStepLimitShorterThanStartUpStopsAtTheFirstStepThatWasNotReady) {
    HostRoad road(AVAuthorizationStatus::notDetermined);
    // A limit of 1e-9 s is shorter than any step can take.
    HeadlessRoad user(*road.application, true, true, 1e-9);

    runToEnd(road, user);

    // The host's screen needs a moment of stillness before its button is tapped.
    EXPECT_EQ(user.outcome(), HeadlessRoad::Outcome::stalled);
    EXPECT_EQ(user.problem(), "the host's screen did not show in 1e-09 s");
    EXPECT_TRUE(user.statesReached().empty());
    EXPECT_EQ(road.application->host()->presentedViewController(), nullptr);
}
