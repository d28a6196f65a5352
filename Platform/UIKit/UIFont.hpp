#pragma once

#include <CoreGraphics/CGGeometry.hpp>

#include <memory>
#include <string>

// A font face at a point size. Faces come from the process's fonts (fontconfig): the
// system's, plus the files a host adds with `registerFontFile`. A point is one unit of
// view space, so a 17-point font is 17 units high on screen at any scale.
class UIFont {
public:
    enum class Slant { normal, italic, oblique };

    // The face whose PostScript name is `fontName`, at `fontSize` points; none when the
    // process has no face of that name. Names are matched exactly (case included).
    static std::shared_ptr<UIFont> fontWithName(const std::string& fontName, CGFloat fontSize);
    // The platform's sans face at `fontSize` points.
    static std::shared_ptr<UIFont> systemFontOfSize(CGFloat fontSize);
    // The bold weight of the platform's sans face at `fontSize` points.
    static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat fontSize);
    // The size of text in labels and buttons that were given no font.
    static CGFloat labelFontSize() { return 17; }
    // What a label or button whose font is none shows: the system face at 17 points.
    static std::shared_ptr<UIFont> defaultFont();

    // Adds a font file (TrueType, OpenType, ...) to the faces this process can use.
    // Returns false, with a message on stderr, when the file is missing or not a font.
    // Lookups made afterwards find its faces; fonts looked up before stay as they are.
    static bool registerFontFile(const std::string& path);

    // The PostScript name of the face.
    const std::string& fontName() const { return fontName_; }
    const std::string& familyName() const { return familyName_; }
    CGFloat pointSize() const { return pointSize_; }
    // Weight on the OpenType scale (400 regular, 600 semibold, 700 bold).
    int weight() const { return weight_; }
    Slant slant() const { return slant_; }
    // Width on fontconfig's scale (100 normal, 75 condensed, 125 expanded).
    int width() const { return width_; }

    // The same face at another size.
    std::shared_ptr<UIFont> fontWithSize(CGFloat fontSize) const {
        return std::shared_ptr<UIFont>(new UIFont(fontName_, familyName_, fontSize, weight_, slant_, width_));
    }

private:
    // The best match for a fontconfig `description`; a face of `weight` drawn by Pango's
    // fallback when the system has no font at all.
    static std::shared_ptr<UIFont> systemFace(const char* description, int weight, CGFloat fontSize);
    UIFont(std::string fontName, std::string familyName, CGFloat pointSize, int weight, Slant slant,
           int width)
        : fontName_(std::move(fontName)), familyName_(std::move(familyName)), pointSize_(pointSize),
          weight_(weight), slant_(slant), width_(width) {}

    std::string fontName_;
    std::string familyName_;
    CGFloat pointSize_;
    int weight_;
    Slant slant_;
    int width_;
};

using UIFontRef = std::shared_ptr<UIFont>;
