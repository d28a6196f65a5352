/*
 * Looks up font faces through fontconfig and wraps what it finds in UIFont values, holding the
 * text system's lock around every fontconfig call. A lookup by name lists the faces that carry
 * that PostScript name and keeps the first whose name matches exactly. A system face runs
 * fontconfig's substitution and best match, with a fixed sans face when nothing matches.
 * Registering a file first scans it for faces, then adds it to the application's fonts and tells
 * the text system. Every fontconfig object made here is destroyed before returning.
 */
#include <UIKit/UIFont.hpp>

#include <UIKit/Text/TextSystem.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The value belongs to the pattern, so it is copied into the returned string before the pattern
// can be destroyed; a missing or null property gives an empty string.
std::string stringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) {
        return {};
    }
    return reinterpret_cast<const char*>(value);
}

// The lookup's result is not checked: `value` starts as the fallback, which is what comes back
// when the property is missing.
int intOf(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

// What a font takes from the face that fontconfig describes.
struct Face {
    std::string name;
    std::string family;
    // On the OpenType scale, converted from fontconfig's own weight scale in faceFromPattern.
    int weight;
    UIFont::Slant slant;
    // On fontconfig's width scale, stored as fontconfig reports it.
    int width;
};

// With the text system's lock held.
Face faceFromPattern(FcPattern* face) {
    // Only italic and oblique are told apart; any other slant value, or a missing one (read as
    // roman), becomes normal.
    int slant = intOf(face, FC_SLANT, FC_SLANT_ROMAN);
    return {stringOf(face, FC_POSTSCRIPT_NAME), stringOf(face, FC_FAMILY),
            FcWeightToOpenType(intOf(face, FC_WEIGHT, FC_WEIGHT_REGULAR)),
            slant == FC_SLANT_ITALIC    ? UIFont::Slant::italic
            : slant == FC_SLANT_OBLIQUE ? UIFont::Slant::oblique
                                        : UIFont::Slant::normal,
            intOf(face, FC_WIDTH, FC_WIDTH_NORMAL)};
}

} // namespace

std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& fontName, CGFloat fontSize) {
    // An empty name returns none without touching fontconfig.
    if (fontName.empty()) {
        return nullptr;
    }
    auto& system = TextSystem::shared();
    // The lock lives until return, so the list, the reads and the destroys all happen under it.
    auto lock = system.lock();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(fontName.c_str()));
    // Limits the listed properties to the five that faceFromPattern reads; the variadic list ends
    // with a null pointer of type char*.
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                            static_cast<char*>(nullptr));
    // The list may come back null, so both the loop and the cleanup check for it.
    FcFontSet* faces = FcFontList(system.config(), pattern, objects);
    std::shared_ptr<UIFont> font;
    // `!font` stops the loop at the first face whose name matches exactly.
    for (int i = 0; faces != nullptr && i < faces->nfont && !font; ++i) {
        // fontconfig compares names loosely; PostScript names are exact.
        if (stringOf(faces->fonts[i], FC_POSTSCRIPT_NAME) == fontName) {
            Face f = faceFromPattern(faces->fonts[i]);
            font.reset(
                new UIFont(std::move(f.name), std::move(f.family), fontSize, f.weight, f.slant, f.width));
        }
    }
    if (faces != nullptr) {
        FcFontSetDestroy(faces);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return font;
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat fontSize) {
    // The weight 400 is used only by the fallback face when the system has no font.
    return systemFace("sans-serif", 400, fontSize);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat fontSize) {
    return systemFace("sans-serif:bold", 700, fontSize);
}

std::shared_ptr<UIFont> UIFont::systemFace(const char* description, int weight, CGFloat fontSize) {
    auto& system = TextSystem::shared();
    auto lock = system.lock();
    // The description may carry style as well as family, as in "sans-serif:bold".
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(description));
    // The configuration's substitutions and then the defaults fill the pattern before matching, so
    // the match sees the same family aliases and defaults as any other lookup.
    FcConfigSubstitute(system.config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* face = FcFontMatch(system.config(), pattern, &result);
    std::shared_ptr<UIFont> font;
    if (face != nullptr) {
        Face f = faceFromPattern(face);
        font.reset(new UIFont(std::move(f.name), std::move(f.family), fontSize, f.weight, f.slant, f.width));
        // The matched pattern is ours to free; its strings have already been copied into `f`.
        FcPatternDestroy(face);
    }
    FcPatternDestroy(pattern);
    if (!font) {
        // No font at all on the system: Pango still draws with its own fallback.
        font.reset(new UIFont("sans-serif", "sans-serif", fontSize, weight, Slant::normal, FC_WIDTH_NORMAL));
    }
    return font;
}

std::shared_ptr<UIFont> UIFont::defaultFont() {
    // Built once, on the first call, and shared by every caller; fonts registered later do not
    // change it.
    static const auto font = systemFontOfSize(labelFontSize());
    return font;
}

bool UIFont::registerFontFile(const std::string& path) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path return false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        std::fprintf(stderr, "The font file %s does not exist.\n", path.c_str());
        return false;
    }
    auto& system = TextSystem::shared();
    auto lock = system.lock();
    // fontconfig accepts any file here and skips what it cannot read, so check first
    // that the file holds at least one face.
    int faces = 0;
    // A throwaway set, used only to count the faces the file holds.
    FcFontSet* scanned = FcFontSetCreate();
    FcFileScan(scanned, nullptr, nullptr, nullptr, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue);
    faces = scanned->nfont;
    FcFontSetDestroy(scanned);
    // Short-circuit: the file is added to the configuration only when the scan found at least one
    // face.
    if (faces == 0 ||
        !FcConfigAppFontAddFile(system.config(), reinterpret_cast<const FcChar8*>(path.c_str()))) {
        std::fprintf(stderr, "The file %s holds no font that can be used.\n", path.c_str());
        return false;
    }
    // Only a file that was actually added tells the text system that fonts changed.
    system.fontsChanged();
    return true;
}
