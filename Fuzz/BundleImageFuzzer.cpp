// Any file as a bundle's icon: UIImage::imageNamed finds it among the scale variants of
// a bundle and decodes it, and a decoded icon is tinted as the component tints its own.

#include "FuzzInput.hpp"

#include "Orvalen/Extentions/UIImage+Ext.hpp"

#include <Foundation/Bundle.hpp>
#include <UIKit/UIColor.hpp>
#include <UIKit/UIImage.hpp>
#include <UIKit/UITraitCollection.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the variant the input stands for, the rest is the file.
    const char* const variants[] = {"icon.png", "icon@2x.png", "icon@3x.png"};
    const std::size_t variant = size > 0 ? data[0] % 3 : 0;
    const auto folder = fuzz::scratchFolder() / "Icons.bundle";
    std::filesystem::remove_all(folder);
    fuzz::writeInput(std::string("Icons.bundle/") + variants[variant], size > 0 ? data + 1 : data,
                     size > 0 ? size - 1 : 0);
    auto bundle = Bundle::bundleWithPath(folder.string());
    auto traits = UITraitCollection::traitCollectionWithDisplayScale(2);
    if (auto icon = UIImage::imageNamed("icon", bundle, traits)) {
        imageWithColor(icon, UIColor::whiteColor());
    }
    return 0;
}
