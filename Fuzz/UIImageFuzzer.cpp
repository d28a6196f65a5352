// Any file as an image file: UIImage::imageWithContentsOfFile decodes it (Cairo's PNG
// reader), and a decoded image is drawn and tinted as the component's icons are.

#include "FuzzInput.hpp"

#include "Orvalen/Extentions/UIImage+Ext.hpp"

#include <UIKit/UIColor.hpp>
#include <UIKit/UIImage.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput("image@2x.png", data, size);
    if (auto image = UIImage::imageWithContentsOfFile(path)) {
        imageWithColor(image, UIColor::colorWithRGBA(0.25f, 0.4f, 0.9f));
    }
    return 0;
}
