/*
 * Builds the road as a list of steps, each pairing a finder for the control to tap with a
 * screenshot name, a line to say and the words for a stall, then walks it on the main loop's
 * timer. Each poll asks the current step's finder for a view and checks, through the window's
 * hit-testing, that a finger could reach it. Once the view has stayed reachable for settleTime,
 * the poll screenshots, speaks and taps, or finishes the road if the step ends it. The finders
 * scan the window's view tree again on every poll.
 */
#include "HeadlessRoad.hpp"

#include "CameraPrompt.hpp"

#include "Orvalen/Helpers/Global.hpp"
#include "Orvalen/Views/Tooltips/TooltipView.hpp"
#include "Orvalen/Views/UIButton/CameraCaptureButtonView.hpp"
#include "Orvalen/Views/UIButton/CircularUIButton.hpp"

#include <UIKit/UIButton.hpp>
#include <UIKit/UINavigationController.hpp>

#include <cstdio>

namespace {
// Every view of type `T` under `root`, front-most last.
template <class T> void collect(const std::shared_ptr<UIView>& root, std::vector<std::shared_ptr<T>>& into) {
    // A null root, as from an alert that is not showing, adds nothing.
    if (!root) {
        return;
    }
    // Pre-order: a view is added before its subviews, and later subviews come after earlier ones.
    if (auto view = std::dynamic_pointer_cast<T>(root)) {
        into.push_back(view);
    }
    for (const auto& subview : root->subviews()) {
        collect(subview, into);
    }
}

// %g drops trailing zeros: a limit of 20 prints as "20", and 2.5 as "2.5".
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
} // namespace

HeadlessRoad::HeadlessRoad(HostApplication& application, bool permissionAsked, bool allow, double stepLimit)
    : application_(application), stepLimit_(stepLimit) {
    // Read from the capture device now: an already granted permission skips the panel and the
    // prompt steps.
    const bool granted =
        AVCaptureDevice::authorizationStatus(AVMediaTypeVideo) == AVAuthorizationStatus::authorized;
    // The first step has no state name, so poll takes no screenshot and records nothing for it.
    steps_.push_back({"", "The host's screen: tapping \"" + HostViewController::takePhotoTitle + "\".",
                      "the host's screen did not show",
                      [this] { return buttonTitled(HostViewController::takePhotoTitle); }});
    // Each call makes a finder that looks the title up again at every poll.
    const auto screenButton = [this](const std::string& title) {
        return [this, title] { return buttonTitled(title); };
    };
    if (!granted) {
        steps_.push_back({"permission", "The permission panel: tapping \"" + Global::Strings::allow() + "\".",
                          "no permission panel", screenButton(Global::Strings::allow())});
    }
    if (permissionAsked) {
        const std::string answer = allow ? CameraPrompt::allowTitle : CameraPrompt::denyTitle;
        // This finder searches only the alert CameraPrompt shows now, so a button with the same
        // title elsewhere in the window is not chosen.
        steps_.push_back({"prompt", "The system's camera prompt: tapping \"" + answer + "\".",
                          "no camera prompt", [answer]() -> std::shared_ptr<UIView> {
                              auto alert = CameraPrompt::showing();
                              std::vector<std::shared_ptr<UIButton>> buttons;
                              collect(alert ? alert->view() : nullptr, buttons);
                              for (const auto& button : buttons) {
                                  if (button->currentTitle() == answer) {
                                      return button;
                                  }
                              }
                              return nullptr;
                          }});
    }
    // Both branches end in a step whose ends is set, so poll finishes there and next_ never passes
    // the last step.
    if (granted || (permissionAsked && allow)) {
        steps_.push_back({"tooltip", "The tooltip over the shutter: tapping \"OK\".", "no tooltip",
                          [this] { return tooltipOK(); }});
        steps_.push_back({"face", "A face in view, the shutter enabled: taking a photo.", "no face seen",
                          [this] { return activeShutter(); }});
        steps_.push_back({"confirmation", "The photo for confirmation: tapping retake.",
                          "no photo to confirm", [this] { return sheetButton(false); }});
        steps_.push_back({"retake", "Live again, a face in view: taking another photo.",
                          "no face seen after the retake", [this] { return activeShutter(); }});
        steps_.push_back({"second-photo", "The second photo for confirmation: tapping send.",
                          "no second photo to confirm", [this] { return sheetButton(true); }});
        // Found only once the host has counted a photo and its button is reachable again; the road
        // ends here without tapping it.
        steps_.push_back({"host-with-photo", "Back on the host's screen with the photo.",
                          "the photo did not reach the host", [this] { return hostWithPhoto(); },
                          Outcome::photoReceived});
    } else {
        steps_.push_back({"settings-alert",
                          "The settings alert: tapping \"" + Global::Strings::settings() + "\".",
                          "no settings alert", screenButton(Global::Strings::settings())});
        steps_.push_back(
            {"permission-again", "The permission panel again: tapping \"" + Global::Strings::allow() + "\".",
             "no permission panel after the settings alert", screenButton(Global::Strings::allow())});
        steps_.push_back({"settings-alert-again",
                          "The settings alert again: tapping \"" + Global::Strings::cancel() + "\".",
                          "no second settings alert", screenButton(Global::Strings::cancel())});
        // The panel's "Allow" being reachable again marks the end of the refusal; it is not
        // tapped.
        steps_.push_back({"refused", "The permission panel, camera access refused.",
                          "no permission panel after the refusal", screenButton(Global::Strings::allow()),
                          Outcome::refused});
    }
}

HeadlessRoad::~HeadlessRoad() {
    // A pending timer's block captures this, so it is cancelled while one is outstanding.
    if (polling_) {
        RunLoop::main().cancel(timer_);
    }
}

void HeadlessRoad::start(std::function<void()> ended) {
    ended_ = std::move(ended);
    stepStart_ = RunLoop::main().now();
    polling_ = true;
    // A delay of 0 puts the first poll on a later turn of the main loop instead of inside start.
    timer_ = RunLoop::main().schedule(0, [this] { poll(); });
}

void HeadlessRoad::poll() {
    // Cleared first because the timer that called this has fired; it is set again only when a new
    // one is scheduled.
    polling_ = false;
    if (outcome_ != Outcome::running) {
        return;
    }
    // While running, next_ always indexes a real step, since the last step ends the road before
    // next_ could move past it.
    const Step& step = steps_[next_];
    const double now = RunLoop::main().now();
    const auto target = step.target();
    if (target && tappable(target)) {
        // With polls every 0.05 s, the tap comes about 16 polls after the first one that found the
        // target reachable, once 0.8 s have passed on the main clock.
        if (readySince_ < 0) {
            readySince_ = now;
        }
        if (now - readySince_ >= settleTime) {
            // The screenshot is taken before the tap, so it shows the state as a person saw it.
            if (!step.state.empty()) {
                application_.screenshot(step.state);
                reached_.push_back(step.state);
            }
            application_.say(step.says);
            // An ending step finishes here without a tap, and no further poll is scheduled.
            if (step.ends != Outcome::running) {
                finish(step.ends, step.ends == Outcome::refused ? "camera access was refused" : "");
                return;
            }
            tap(*target);
            ++next_;
            // The stall clock restarts at each tap, so every step gets its own stepLimit.
            stepStart_ = now;
            readySince_ = -1;
        }
    } else {
        // Any poll at which the target is missing or covered restarts the settling wait.
        readySince_ = -1;
    }
    // The stall check also runs while a target is settling: with a limit of 20, a control that
    // first shows up at 19.5 s stalls before its 0.8 s have passed.
    if (next_ < steps_.size() && now - stepStart_ > stepLimit_) {
        finish(Outcome::stalled, steps_[next_].notSeen + " in " + seconds(stepLimit_) + " s");
        return;
    }
    polling_ = true;
    timer_ = RunLoop::main().schedule(pollInterval, [this] { poll(); });
}

void HeadlessRoad::finish(Outcome outcome, std::string problem) {
    outcome_ = outcome;
    problem_ = std::move(problem);
    switch (outcome) {
    case Outcome::photoReceived:
        application_.say("The road is complete: the photo is in the host's hands.");
        break;
    case Outcome::refused:
        application_.say("The road ended without a photo: " + problem_ + ".");
        break;
    case Outcome::stalled:
        application_.say("The road stopped: " + problem_ + ".");
        break;
    case Outcome::running:
        break;
    }
    // ended_ is moved out before the call, so a second finish would not run it again.
    if (auto ended = std::move(ended_)) {
        ended();
    }
}

bool HeadlessRoad::tappable(const std::shared_ptr<UIView>& view) const {
    const auto& window = application_.window();
    // A view that is not in this window cannot be tapped through it.
    if (!view || view->window() != window) {
        return false;
    }
    // Layout runs first, so the frame below reflects pending constraint changes.
    window->layoutIfNeeded();
    const CGRect frame = view->convertRectToView(view->bounds(), nullptr);
    const CGPoint centre{frame.midX(), frame.midY()};
    if (!window->bounds().contains(centre)) {
        return false;
    }
    // What a finger there would touch: hidden, transparent, disabled and covered
    // controls are passed over.
    const auto touched = window->hitTest(centre);
    // A hit on a subview also counts, as when the touch lands on a label inside the button.
    return touched && (touched == view || touched->isDescendantOfView(view.get()));
}

void HeadlessRoad::tap(const UIView& view) {
    const auto& window = application_.window();
    window->layoutIfNeeded();
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    // The tap goes to a point in the window, so hit-testing routes it as it would a real touch.
    window->tap({frame.midX(), frame.midY()});
}

std::shared_ptr<UIView> HeadlessRoad::buttonTitled(const std::string& title) const {
    std::vector<std::shared_ptr<UIButton>> buttons;
    collect(std::static_pointer_cast<UIView>(application_.window()), buttons);
    // The front-most one a finger can reach: an alert's "Allow" over the panel's.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        if ((*it)->currentTitle() == title && tappable(*it)) {
            return *it;
        }
    }
    return nullptr;
}

std::shared_ptr<UIView> HeadlessRoad::tooltipOK() const {
    std::vector<std::shared_ptr<TooltipView>> bubbles;
    collect(std::static_pointer_cast<UIView>(application_.window()), bubbles);
    // The first reachable button inside any tooltip's content is chosen; its title is not checked.
    for (const auto& bubble : bubbles) {
        std::vector<std::shared_ptr<UIButton>> buttons;
        collect(bubble->contentView(), buttons);
        for (const auto& button : buttons) {
            if (tappable(button)) {
                return button;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<UIView> HeadlessRoad::activeShutter() const {
    std::vector<std::shared_ptr<CameraCaptureButtonView>> shutters;
    collect(std::static_pointer_cast<UIView>(application_.window()), shutters);
    for (const auto& shutter : shutters) {
        // Active only after a face report: as built it is enabled but not yet active.
        if (shutter->isButtonActive() && tappable(shutter->captureButton())) {
            return shutter->captureButton();
        }
    }
    return nullptr;
}

std::shared_ptr<UIView> HeadlessRoad::sheetButton(bool right) const {
    std::vector<std::shared_ptr<CircularUIButton>> buttons;
    collect(std::static_pointer_cast<UIView>(application_.window()), buttons);
    std::shared_ptr<UIView> chosen;
    double chosenX = 0;
    int reachable = 0;
    for (const auto& button : buttons) {
        if (!tappable(button)) {
            continue;
        }
        ++reachable;
        const double x = button->convertRectToView(button->bounds(), nullptr).midX();
        // Right keeps the largest midX and left the smallest, and on equal x the first seen stays:
        // with buttons at 80 and 300, right picks 300 (send) and left picks 80 (retake).
        if (!chosen || (right ? x > chosenX : x < chosenX)) {
            chosen = button;
            chosenX = x;
        }
    }
    // Retake and send come in together.
    return reachable == 2 ? chosen : nullptr;
}

std::shared_ptr<UIView> HeadlessRoad::hostWithPhoto() const {
    const auto& host = application_.host();
    // The count shows that the photo arrived, and the reachable button shows the camera screen is
    // no longer over the host.
    return host->photoCount() > 0 ? buttonTitled(HostViewController::takePhotoTitle) : nullptr;
}
