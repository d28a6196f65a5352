#pragma once

#include "HostApplication.hpp"

#include <Dispatch/RunLoop.hpp>
#include <UIKit/UIView.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A scripted user who takes the whole road through the camera screen in the host's
// window, tapping through the window exactly where a person would tap:
//
//   the host's "Take a photo" -> the permission panel's "Allow" -> the camera prompt,
//   answered as asked -> the tooltip's "OK" -> a face in view: the shutter ->
//   the confirmation: retake -> a face again: the shutter -> send -> the host's screen
//   with the photo.
//
// A refusal takes the other road: the settings alert, "Settings", "Allow" again, the
// alert again, "Cancel". The user finds each control by what it shows (its title, its
// kind, its place) and taps it once it can be tapped and has held still a moment, after
// a screenshot of that state; one line is said per state. A step that does not come
// within `stepLimit` seconds ends the road, saying what did not happen.
//
// Timed by the main loop's clock (polling every 50 ms), so a test moves it with the
// manual clock. Main thread only.
class HeadlessRoad {
public:
    enum class Outcome { running, photoReceived, refused, stalled };

    // `permissionAsked` is whether the permission is undecided at start (the prompt
    // comes); `allow` how the prompt is answered.
    HeadlessRoad(HostApplication& application, bool permissionAsked, bool allow, double stepLimit);
    ~HeadlessRoad();

    // Begins the road; `ended` runs once when it ends, whichever way.
    void start(std::function<void()> ended = {});

    Outcome outcome() const { return outcome_; }
    // For `stalled`: what did not happen, e.g. "no face seen in 20 s".
    const std::string& problem() const { return problem_; }
    // The names of the states reached so far, in order.
    const std::vector<std::string>& statesReached() const { return reached_; }

    // How long a control must stay tappable before it is tapped.
    static constexpr double settleTime = 0.8;
    static constexpr double pollInterval = 0.05;

private:
    struct Step {
        std::string state;                               // the screenshot's name
        std::string says;                                // the line said when the state is reached
        std::string notSeen;                             // what did not happen, without the time
        std::function<std::shared_ptr<UIView>()> target; // what to tap, once it can be tapped
        Outcome ends = Outcome::running;                 // the road ends here, without a tap
    };

    void poll();
    void finish(Outcome outcome, std::string problem = {});
    bool tappable(const std::shared_ptr<UIView>& view) const;
    void tap(const UIView& view);

    // Finders: what a person sees on screen.
    std::shared_ptr<UIView> buttonTitled(const std::string& title) const;
    std::shared_ptr<UIView> tooltipOK() const;
    std::shared_ptr<UIView> activeShutter() const;
    std::shared_ptr<UIView> sheetButton(bool right) const;
    std::shared_ptr<UIView> hostWithPhoto() const;

    HostApplication& application_;
    double stepLimit_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    double stepStart_ = 0;
    // When the current step's control became tappable; negative while it is not.
    double readySince_ = -1;
    RunLoop::TimerId timer_ = 0;
    bool polling_ = false;
    Outcome outcome_ = Outcome::running;
    std::string problem_;
    std::vector<std::string> reached_;
    std::function<void()> ended_;
};
