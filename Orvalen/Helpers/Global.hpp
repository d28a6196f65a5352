#pragma once

#include <string>

// The screen's interface texts.
struct Global {
    Global() = delete;

    // Each text is the host application's translation of its English wording for the
    // user's language at its first read (the English wording when there is none), looked
    // up once and then kept: a later change of language does not reach it. Writable;
    // the component only reads them.
    struct Strings {
        Strings() = delete;
        static std::string& addingTooltipDesc();
        static std::string& proceedWithImage();
        static std::string& cameraAuth();
        static std::string& accessCameraPermission();
        static std::string& allow();
        static std::string& missingFace();
        static std::string& warning();
        static std::string& settings();
        static std::string& cancel();
        static std::string& didNotAllowPermission();
    };
};
