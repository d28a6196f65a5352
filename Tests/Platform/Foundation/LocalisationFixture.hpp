#pragma once

#include <Foundation/Bundle.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

// Saves and restores the language variables and the main bundle around a test, and
// starts each test with no language chosen.
class LocalisationFixture : public testing::Test {
protected:
    static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }

    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kVariables[i]);
            }
        }
        Bundle::setMainBundle(nullptr);
    }

    static void setLanguage(const char* language) { setenv("LANGUAGE", language, 1); }

    // The test main bundle: catalogues for German and French under the domain "Greetings".
    static std::shared_ptr<Bundle> bundleWithCatalogues() {
        std::string root = std::string(TEST_BUNDLES_DIR) + "/Main";
        return Bundle::bundleWithPath(root, "Greetings", root + "/locale");
    }
    // A main bundle whose catalogue directory does not exist.
    static std::shared_ptr<Bundle> bundleWithoutCatalogues() {
        std::string root = std::string(TEST_BUNDLES_DIR) + "/Main";
        return Bundle::bundleWithPath(root, "Greetings", root + "/no-such-locale");
    }

private:
    std::vector<std::optional<std::string>> saved_;
};
