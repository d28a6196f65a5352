/*
 * Checks that NSLocalizedString translates through whatever bundle is currently the main bundle,
 * following LANGUAGE, and that its comment argument has no effect. The fixture's TearDown resets
 * the main bundle. The last test registers a library bundle that can translate and shows that its
 * catalogues are still not used.
 */
#include "LocalisationFixture.hpp"

#include <Foundation/NSLocalizedString.hpp>

#include <gtest/gtest.h>

using NSLocalizedStringTest = LocalisationFixture;

TEST_F(NSLocalizedStringTest, TranslatesFromTheMainBundle) {
    Bundle::setMainBundle(bundleWithCatalogues());
    setLanguage("de");

    EXPECT_EQ(NSLocalizedString("Hello"), "Hallo");
    EXPECT_EQ(NSLocalizedString("Cancel", "a comment changes nothing"), "Abbrechen");
    EXPECT_EQ(NSLocalizedString("Untranslated"), "Untranslated");
}

TEST_F(NSLocalizedStringTest, MainBundleWithoutCataloguesGivesTheKey) {
    Bundle::setMainBundle(bundleWithoutCatalogues());
    setLanguage("de");

    EXPECT_EQ(NSLocalizedString("Hello"), "Hello");
}

TEST_F(NSLocalizedStringTest, LibraryBundleCataloguesAreNeverConsulted) {
    auto library = Bundle::bundleWithPath(std::string(TEST_BUNDLES_DIR) + "/Library.bundle");
    Bundle::setLibraryBundlePath("Library.bundle", library->bundlePath());
    Bundle::setMainBundle(bundleWithoutCatalogues());
    setLanguage("de");

    std::string fromMain = NSLocalizedString("Hello");
    std::string settings = NSLocalizedString("Settings");
    // Clears the override before the checks so that no later test sees it.
    Bundle::setLibraryBundlePath("Library.bundle", "");

    EXPECT_EQ(library->localizedStringForKey("Hello"), "Hallo aus der Bibliothek");
    EXPECT_EQ(fromMain, "Hello");
    EXPECT_EQ(settings, "Settings");
}
