#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a library keeps its resource bundle: the bundle's directory name and the
// full paths the library was built and installed with.
struct BundleLocation {
    std::string name;                      // e.g. "Orvalen.bundle"
    std::vector<std::string> builtInPaths; // tried after the places beside the executable
};

// Names the bundle of the library that defines a class. Classes of the application
// itself need nothing: they belong to the main bundle. A library that ships resources
// specialises this for the classes it reports a bundle for.
template <class T> struct ClassBundle {
    static std::optional<BundleLocation> location() { return std::nullopt; }
};

// A directory of resources, and the gettext catalogues of its localised texts.
//
// The main bundle is the host application's: by default the directory of the running
// executable, with the executable's name as text domain and the "locale" folder beside
// it as catalogue directory. A library's bundle is found without configuration, first
// beside the executable (<exe dir>/<name>, <exe dir>/../lib/<name>), then at the
// library's built-in paths; a host or a test may point it elsewhere.
class Bundle {
public:
    static std::shared_ptr<Bundle> mainBundle();
    // Makes `bundle` the main bundle (a host whose catalogues live elsewhere, tests);
    // nullptr restores the default.
    static void setMainBundle(std::shared_ptr<Bundle> bundle);

    // The bundle of the library that defines T (see ClassBundle), or the main bundle.
    template <class T> static std::shared_ptr<Bundle> bundleForClass() {
        auto location = ClassBundle<T>::location();
        return location ? bundleForLocation(*location) : mainBundle();
    }
    // Never none: when no directory exists, the bundle at the first candidate path is
    // returned, its resources are missing, and a message says where it was looked for.
    static std::shared_ptr<Bundle> bundleForLocation(const BundleLocation& location);
    // Looks the library bundle `name` up at `path` from now on; an empty path removes
    // the override.
    static void setLibraryBundlePath(const std::string& name, const std::string& path);

    // The bundle at an existing directory, or none. Its text domain is the directory's
    // name without extension, its catalogues are in its "locale" folder.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);
    // A bundle with an explicit text domain and catalogue directory. An empty catalogue
    // directory leaves gettext's binding of the domain as it is (the system's default,
    // or what the host bound itself).
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path, const std::string& textDomain,
                                                  const std::string& localeDirectory);

    // The running executable's full path ("" when the system does not tell).
    static std::string executablePath();

    const std::string& bundlePath() const { return path_; }
    const std::string& textDomain() const { return textDomain_; }
    const std::string& localeDirectory() const { return localeDirectory_; }

    // Full path of `name`.`type` (or of `name` alone when `type` is empty) in the bundle
    // or in its sub-directory `directory`; none when there is no such file.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                               const std::string& directory = "") const;

    // The translation of `key` for the user's current language from the catalogue
    // `table` (empty: the bundle's text domain). Without one (an empty translation, as a
    // damaged catalogue gives, counts as none): `value` when it is not empty, else the
    // key itself. The language comes from LANGUAGE, then LC_ALL,
    // LC_MESSAGES and LANG, read at every call, so a change takes effect at once.
    // LANGUAGE (a colon-separated list) always counts; a language named only by the
    // locale variables needs that locale to be installed, as for any gettext program.
    std::string localizedStringForKey(const std::string& key, const std::string& value = "",
                                      const std::string& table = "") const;

private:
    Bundle(std::string path, std::string textDomain, std::string localeDirectory)
        : path_(std::move(path)), textDomain_(std::move(textDomain)),
          localeDirectory_(std::move(localeDirectory)) {}

    std::string path_;
    std::string textDomain_;
    std::string localeDirectory_;
};
