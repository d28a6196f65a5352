#pragma once

#include <UIKit/UIApplication.hpp>

#include <string>

// Switches for tests of code that opens URLs.
class UIApplicationTestApi {
public:
    // What UIApplicationOpenSettingsURLString() returns from now on.
    static void setOpenSettingsURLString(const std::string& string) {
        UIApplication::openSettingsURLString() = string;
    }
    // Back to the settings string as shipped and no URL opener.
    static void reset() {
        UIApplication::openSettingsURLString() = "app-settings:";
        UIApplication::shared().setURLOpener(nullptr);
    }
};
