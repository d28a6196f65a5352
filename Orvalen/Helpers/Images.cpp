/*
 * Each icon is loaded by name from the component's bundle through one helper and kept in a
 * function-local static. The lookup runs once per icon, and every read returns that same pointer.
 */
#include "Orvalen/Helpers/Images.hpp"

#include "Orvalen/Helpers/UIHelper.hpp"

namespace {
// Reads UIHelper's bundle, so the first icon read also builds that shared helper. The null last
// argument asks for the image without traits.
std::shared_ptr<UIImage> icon(const char* name) {
    return UIImage::imageNamed(name, UIHelper::instance().bundle, nullptr);
}
} // namespace

const std::shared_ptr<UIImage>& Images::cameraIcon() {
    // A missing image is stored as none and stays none for the process; the bundle is not searched
    // again.
    static const auto image = icon("camera_icon");
    return image;
}

const std::shared_ptr<UIImage>& Images::checkIcon() {
    static const auto image = icon("check_icon");
    return image;
}

const std::shared_ptr<UIImage>& Images::iconArrowLeft() {
    static const auto image = icon("ic_arrow_left");
    return image;
}

const std::shared_ptr<UIImage>& Images::flipCamera() {
    static const auto image = icon("ic_camera_flip");
    return image;
}

const std::shared_ptr<UIImage>& Images::iconClose() {
    static const auto image = icon("ic_close");
    return image;
}

const std::shared_ptr<UIImage>& Images::iconDone() {
    static const auto image = icon("ic_done");
    return image;
}

const std::shared_ptr<UIImage>& Images::iconFace() {
    static const auto image = icon("ic_face");
    return image;
}

const std::shared_ptr<UIImage>& Images::retryIcon() {
    static const auto image = icon("retry_icon");
    return image;
}
