#pragma once

#include "FileWriter.hpp"

#include "Orvalen/Controllers/OrvalenVC.hpp"

#include <UIKit/UIButton.hpp>
#include <UIKit/UIImageView.hpp>
#include <UIKit/UILabel.hpp>
#include <UIKit/UIViewController.hpp>

#include <functional>
#include <memory>
#include <string>

// The example host's own screen: a title, the last photo it received with a line about
// it, and a button that takes a new one.
//
// The button presents a navigation controller holding a new camera screen, modally, as
// the component expects; this controller is the screen's delegate. Each accepted photo
// is shown here at once and saved as `<out>/photo-N.png` by the file writer (off the
// main thread); one line is printed per photo through `say`. Main thread only.
class HostViewController : public UIViewController, public OrvalenVCDelegate {
public:
    static std::shared_ptr<HostViewController> make(std::string out, std::shared_ptr<FileWriter> writer,
                                                    std::function<void(const std::string&)> say) {
        auto host = UIViewController::make<HostViewController>();
        host->out_ = std::move(out);
        host->writer_ = std::move(writer);
        host->say_ = std::move(say);
        return host;
    }

    // The button's title, for a person and for the headless road.
    static inline const std::string takePhotoTitle = "Take a photo";

    const std::shared_ptr<UIButton>& takePhotoButton() const { return takePhotoButton_; }
    // Photos received so far.
    int photoCount() const { return photoCount_; }

    void viewDidLoad() override;
    void didConfirmImage(const std::shared_ptr<UIImage>& image) override;

    // What the button does: a new camera screen in a presented navigation controller.
    void presentCameraScreen();

protected:
    HostViewController() = default;

private:
    std::string out_;
    std::shared_ptr<FileWriter> writer_;
    std::function<void(const std::string&)> say_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> photoView_;
    std::shared_ptr<UILabel> photoLabel_;
    std::shared_ptr<UIButton> takePhotoButton_;
    std::string lastPhotoPath_;
    int photoCount_ = 0;
};
