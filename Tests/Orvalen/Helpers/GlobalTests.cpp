/*
 * Checks the user-facing texts behind Global::Strings by calling each accessor through a table of
 * function pointers and comparing the result with its English or German wording. Each test runs in
 * a fresh process, so a text cached by an earlier read cannot carry into the next test. Before the
 * first read, a test installs a host main bundle with or without the German catalogue and sets the
 * language in the environment. The tests also show that a text is resolved once and then kept, and
 * that a catalogue in the component's own bundle has no effect on these texts.
 */
#include "Orvalen/Support/FreshProcess.hpp"

#include "Orvalen/Helpers/Global.hpp"
#include "Orvalen/Helpers/UIHelper.hpp"

#include <Foundation/NSLocalizedString.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One row per accessor. name only labels a failing expectation, and text is called with no
// arguments. english is the expected wording when no translation applies, and german is the
// expected wording under the host's catalogue.
struct Text {
    const char* name;
    std::string& (*text)();
    const char* english;
    const char* german; // the example host's catalogue
};

// Every member, in declaration order.
const Text kTexts[] = {
    {"addingTooltipDesc", &Global::Strings::addingTooltipDesc,
     "Hello, Make sure to face the camera so that te application detect your face, When the capture button "
     "turns "
     "white color you are free to capture your image. Ok?",
     "Hallo! Schauen Sie bitte in die Kamera, damit die App Ihr Gesicht erkennt. Sobald der Auslöser weiß "
     "wird, "
     "können Sie Ihr Foto aufnehmen. OK?"},
    {"proceedWithImage", &Global::Strings::proceedWithImage, "Would you like to proceed ?",
     "Möchten Sie fortfahren?"},
    {"cameraAuth", &Global::Strings::cameraAuth, "Camera Authorization", "Kamerazugriff"},
    {"accessCameraPermission", &Global::Strings::accessCameraPermission,
     "We would like to access the camera of your phone to be able to take your picture",
     "Wir möchten auf die Kamera Ihres Telefons zugreifen, um Ihr Foto aufnehmen zu können"},
    {"allow", &Global::Strings::allow, "Allow", "Zulassen"},
    {"missingFace", &Global::Strings::missingFace, "Missing a human face", "Kein Gesicht erkannt"},
    {"warning", &Global::Strings::warning, "Warning!", "Achtung!"},
    {"settings", &Global::Strings::settings, "Settings", "Einstellungen"},
    {"cancel", &Global::Strings::cancel, "Cancel", "Abbrechen"},
    {"didNotAllowPermission", &Global::Strings::didNotAllowPermission,
     "you seems like you have rejected the camera permession, please go to settings and reallow the camera "
     "permission",
     "Sie haben den Kamerazugriff offenbar abgelehnt. Bitte öffnen Sie die Einstellungen und erlauben Sie "
     "den "
     "Zugriff auf die Kamera erneut."},
};

// A host main bundle with the example host's German catalogue, or with none.
void installHostBundle(bool withCatalogue) {
    // HOST_BUNDLE_DIR comes from the build, and the flag only switches the resource directory
    // between "locale" and "no-locale" under the same root.
    std::string root = HOST_BUNDLE_DIR;
    Bundle::setMainBundle(Bundle::bundleWithPath(root, "OrvalenHostApp",
                                                 withCatalogue ? root + "/locale" : root + "/no-locale"));
}

// Removes LC_ALL, LC_MESSAGES and LANG so that values inherited from the environment cannot choose
// a language besides the one passed. Passing null also removes LANGUAGE, which leaves no language
// chosen.
void chooseLanguage(const char* language) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        unsetenv(name);
    }
    if (language != nullptr) {
        setenv("LANGUAGE", language, 1);
    } else {
        unsetenv("LANGUAGE");
    }
}

} // namespace

TEST(Global, WithoutATranslationEachTextIsItsEnglishWording) {
    inFreshProcess([] {
        installHostBundle(false);
        chooseLanguage("de");

        for (const auto& t : kTexts) {
            EXPECT_EQ(t.text(), t.english) << t.name;
        }
    });
}

TEST(Global, WithTheHostsCatalogueEachTextIsInTheUsersLanguage) {
    inFreshProcess([] {
        installHostBundle(true);
        chooseLanguage("de");

        for (const auto& t : kTexts) {
            EXPECT_EQ(t.text(), t.german) << t.name;
        }
    });
}

TEST(Global, WithTheHostsCatalogueAndNoLanguageChosenTextsStayEnglish) {
    inFreshProcess([] {
        installHostBundle(true);
        chooseLanguage(nullptr);

        for (const auto& t : kTexts) {
            EXPECT_EQ(t.text(), t.english) << t.name;
        }
    });
}

// The first read happens with no language chosen and gives English. After the switch to German,
// the same object comes back unchanged, while NSLocalizedString now gives German. settings, which
// is first read only after the switch, also comes out German, so each text is fixed at its own
// first read.
TEST(Global, TextIsLookedUpOnceAndKeptWhenTheLanguageChanges) {
    inFreshProcess([] {
        installHostBundle(true);
        chooseLanguage(nullptr);
        std::string& first = Global::Strings::warning();
        std::string firstText = first;

        chooseLanguage("de");
        std::string& second = Global::Strings::warning();

        EXPECT_EQ(firstText, "Warning!");
        EXPECT_EQ(&first, &second);
        EXPECT_EQ(second, "Warning!");
        EXPECT_EQ(NSLocalizedString("Warning!"), "Achtung!");
        EXPECT_EQ(Global::Strings::settings(), "Einstellungen");
    });
}

// The component's bundle has its own German catalogue, which the next lines prove is readable.
// Global::Strings::allow still stays English because the host main bundle was installed without a
// catalogue.
TEST(Global, CatalogueOfTheComponentsOwnBundleHasNoEffect) {
    inFreshProcess([] {
        Bundle::setLibraryBundlePath("Orvalen.bundle", COMPONENT_BUNDLE_WITH_CATALOGUE_DIR);
        installHostBundle(false);
        chooseLanguage("de");

        std::string allow = Global::Strings::allow();

        EXPECT_EQ(UIHelper::instance().bundle->localizedStringForKey("Allow"), "Erlauben (Komponente)");
        EXPECT_EQ(allow, "Allow");
    });
}
