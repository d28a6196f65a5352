/*
 * Each accessor translates its English wording through NSLocalizedString on its first call and
 * keeps the result in a function-local static. It returns a mutable reference, so a replaced text
 * is seen by every later reader in the process.
 */
#include "Orvalen/Helpers/Global.hpp"

#include <Foundation/NSLocalizedString.hpp>

std::string& Global::Strings::addingTooltipDesc() {
    // The English wording doubles as the lookup key. Editing it here changes the key, and existing
    // translations stop matching; the empty second argument gives translators no note.
    static std::string text = NSLocalizedString(
        "Hello, Make sure to face the camera so that te application detect your face, When the "
        "capture button turns white color you are free to capture your image. Ok?",
        "");
    return text;
}

std::string& Global::Strings::proceedWithImage() {
    // Each text is independent: reading one does not look up any other.
    static std::string text = NSLocalizedString("Would you like to proceed ?", "");
    return text;
}

std::string& Global::Strings::cameraAuth() {
    static std::string text = NSLocalizedString("Camera Authorization", "");
    return text;
}

std::string& Global::Strings::accessCameraPermission() {
    static std::string text = NSLocalizedString(
        "We would like to access the camera of your phone to be able to take your picture", "");
    return text;
}

std::string& Global::Strings::allow() {
    static std::string text = NSLocalizedString("Allow", "");
    return text;
}

std::string& Global::Strings::missingFace() {
    static std::string text = NSLocalizedString("Missing a human face", "");
    return text;
}

std::string& Global::Strings::warning() {
    static std::string text = NSLocalizedString("Warning!", "");
    return text;
}

std::string& Global::Strings::settings() {
    static std::string text = NSLocalizedString("Settings", "");
    return text;
}

std::string& Global::Strings::cancel() {
    static std::string text = NSLocalizedString("Cancel", "");
    return text;
}

std::string& Global::Strings::didNotAllowPermission() {
    // The two adjacent literals join into one key at compile time, so the translation table must
    // hold the joined sentence.
    static std::string text =
        NSLocalizedString("you seems like you have rejected the camera permession, please go "
                          "to settings and reallow the camera permission",
                          "");
    return text;
}
