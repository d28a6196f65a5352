#pragma once

#include <UIKit/UIImage.hpp>

#include <memory>

// The screen's icons: the named images of the component's own bundle
// (UIHelper::instance().bundle), asked for without traits. Each is looked up on its
// first read, once per process, and kept; every read returns the same object. An
// icon the bundle does not hold is none, without a message: each reader decides what
// it shows then.
//
// On the platform these are static members of its image type; C++ cannot add static
// members to a class from outside, so they are gathered here.
struct Images {
    Images() = delete;

    static const std::shared_ptr<UIImage>& cameraIcon();    // "camera_icon"
    static const std::shared_ptr<UIImage>& checkIcon();     // "check_icon"
    static const std::shared_ptr<UIImage>& iconArrowLeft(); // "ic_arrow_left"
    static const std::shared_ptr<UIImage>& flipCamera();    // "ic_camera_flip"
    static const std::shared_ptr<UIImage>& iconClose();     // "ic_close"
    static const std::shared_ptr<UIImage>& iconDone();      // "ic_done"
    static const std::shared_ptr<UIImage>& iconFace();      // "ic_face"
    static const std::shared_ptr<UIImage>& retryIcon();     // "retry_icon"
};
