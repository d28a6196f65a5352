#pragma once

#include <UIKit/UIFont.hpp>

#include <memory>

// The screen's two JosefinSans faces at the sizes it uses. Each member is the font the
// process has under that PostScript name, or none when it has no such face (a control
// given none shows the platform's default font). The component registers no font: the
// host provides them. Each is looked up once, on its first read.
struct Fonts {
    Fonts() = delete;

    // "JosefinSans-Regular"
    struct Regular {
        Regular() = delete;
        static const std::shared_ptr<UIFont>& fourteen();
        static const std::shared_ptr<UIFont>& seventeen();
        static const std::shared_ptr<UIFont>& eighteen();
        static const std::shared_ptr<UIFont>& sixteen();
        static const std::shared_ptr<UIFont>& fifteen();
        static const std::shared_ptr<UIFont>& thirteen();
    };

    // "JosefinSans-SemiBold"
    struct Semibold {
        Semibold() = delete;
        static const std::shared_ptr<UIFont>& fourteen();
        static const std::shared_ptr<UIFont>& sixteen();
        static const std::shared_ptr<UIFont>& twenty();
        static const std::shared_ptr<UIFont>& twentyFour();
    };
};
