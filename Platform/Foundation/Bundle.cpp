/*
 * Finds resource directories for the executable and for named libraries, resolves files inside
 * them and translates strings through gettext. A mutex-guarded process-wide registry holds the
 * lazily made main bundle, per-library path overrides and the names already reported missing. Each
 * translation goes through one Catalogues object, which binds the bundle's text domain to its
 * locale directory and switches the calling thread to a messages locale built from the
 * environment, rebuilt only when those variables change.
 */
#include <Foundation/Bundle.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <libintl.h>
#include <locale.h>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

// glibc's catalogue generation counter: gettext keeps found translations keyed by the
// locale's name, not by LANGUAGE, so a change of language must invalidate them.
extern "C" int _nl_msg_cat_cntr;

namespace fs = std::filesystem;

namespace {

// An empty path counts as no directory; filesystem errors such as a missing path give false
// instead of throwing.
bool isDirectory(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

struct BundleRegistry {
    std::mutex mutex;
    std::shared_ptr<Bundle> mainBundle;
    std::map<std::string, std::string> libraryOverrides;
    // Library names already warned about, so each missing bundle is reported once per process.
    std::set<std::string> reportedMissing;

    static BundleRegistry& shared() {
        static BundleRegistry registry;
        return registry;
    }
};

// Every gettext call of the process's bundles goes through here, one at a time: the
// domain bindings and the catalogue counter are process-wide.
class Catalogues {
public:
    static Catalogues& shared() {
        static Catalogues catalogues;
        return catalogues;
    }

    // The translation, or none when the catalogue has no entry for `key`.
    std::optional<std::string> translate(const std::string& domain, const std::string& localeDirectory,
                                         const std::string& key) {
        std::lock_guard lock(mutex_);
        // An empty locale directory leaves the domain's current binding in place. Passing nullptr
        // only queries the binding, so the domain is rebound only when its directory differs.
        if (!localeDirectory.empty()) {
            const char* bound = bindtextdomain(domain.c_str(), nullptr);
            if (bound == nullptr || localeDirectory != bound) {
                bindtextdomain(domain.c_str(), localeDirectory.c_str());
            }
        }
        bind_textdomain_codeset(domain.c_str(), "UTF-8");
        locale_t messages = messagesLocale();
        // Only this thread's locale is switched, and only when one could be made; a zero
        // `previous` means no switch, so nothing is restored below.
        locale_t previous = messages != locale_t(0) ? uselocale(messages) : locale_t(0);
        const char* translated = dcgettext(domain.c_str(), key.c_str(), LC_MESSAGES);
        std::optional<std::string> result;
        // gettext hands back the key's own storage when it has no translation. An empty
        // one comes from a damaged or unfinished catalogue (msgfmt never writes one):
        // the key shows rather than a blank.
        if (translated != nullptr && translated != key.c_str() && *translated != '\0') {
            // Copied at once, because the pointer refers to gettext's storage.
            result = translated;
        }
        if (previous != locale_t(0)) {
            uselocale(previous);
        }
        return result;
    }

private:
    static std::string variable(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    }

    // A messages locale for the calling thread that follows the environment. When the
    // locale the variables name is not installed (or is C), C.UTF-8 stands in for it, so
    // that LANGUAGE, which gettext ignores under the C locale, still chooses the language.
    locale_t messagesLocale() {
        // LC_ALL wins over LC_MESSAGES, which wins over LANG; LANGUAGE is read separately, as
        // gettext uses it to choose among languages.
        std::string language = variable("LANGUAGE");
        std::string localeName = variable("LC_ALL");
        if (localeName.empty()) {
            localeName = variable("LC_MESSAGES");
        }
        if (localeName.empty()) {
            localeName = variable("LANG");
        }
        // Both inputs joined by a newline, e.g. "de:fr" and "de_DE.UTF-8" give
        // "de:fr\nde_DE.UTF-8"; an unchanged snapshot reuses the locale made last time.
        std::string snapshot = language + '\n' + localeName;
        if (locale_ != locale_t(0) && snapshot == snapshot_) {
            return locale_;
        }
        if (locale_ != locale_t(0)) {
            freelocale(locale_);
            locale_ = locale_t(0);
        }
        if (!localeName.empty() && localeName != "C" && localeName != "POSIX") {
            locale_ = newlocale(LC_MESSAGES_MASK, localeName.c_str(), locale_t(0));
        }
        // If C.UTF-8 cannot be made either, locale_ stays zero and translate looks up under the
        // thread's current locale.
        if (locale_ == locale_t(0)) {
            locale_ = newlocale(LC_MESSAGES_MASK, "C.UTF-8", locale_t(0));
        }
        snapshot_ = snapshot;
        // Bumped only when the snapshot changed, so cached translations survive repeated lookups
        // in the same language.
        ++_nl_msg_cat_cntr;
        return locale_;
    }

    std::mutex mutex_;
    locale_t locale_ = locale_t(0);
    std::string snapshot_;
};

// For "/opt/app/bin/viewer": directory "/opt/app/bin", domain "viewer", and locale directory
// "/opt/app/bin/locale" if it exists, else empty so no binding is made. With no executable path:
// the current directory and domain "messages".
std::shared_ptr<Bundle> defaultMainBundle() {
    std::string executable = Bundle::executablePath();
    fs::path directory = executable.empty() ? fs::current_path() : fs::path(executable).parent_path();
    std::string domain = executable.empty() ? "messages" : fs::path(executable).filename().string();
    fs::path locale = directory / "locale";
    return Bundle::bundleWithPath(directory.string(), domain,
                                  isDirectory(locale.string()) ? locale.string() : "");
}

} // namespace

std::shared_ptr<Bundle> Bundle::mainBundle() {
    auto& registry = BundleRegistry::shared();
    std::lock_guard lock(registry.mutex);
    // A null default (directory not found) is stored as null, so the next call tries again;
    // setMainBundle(nullptr) has the same effect.
    if (!registry.mainBundle) {
        registry.mainBundle = defaultMainBundle();
    }
    return registry.mainBundle;
}

void Bundle::setMainBundle(std::shared_ptr<Bundle> bundle) {
    auto& registry = BundleRegistry::shared();
    std::lock_guard lock(registry.mutex);
    registry.mainBundle = std::move(bundle);
}

// Resolves the /proc/self/exe link, which exists on Linux; any error gives an empty string, which
// callers treat as an unknown executable.
std::string Bundle::executablePath() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// An override for the name is the only candidate tried; the executable's neighbours and the
// built-in paths are skipped.
std::shared_ptr<Bundle> Bundle::bundleForLocation(const BundleLocation& location) {
    auto& registry = BundleRegistry::shared();
    std::vector<std::string> candidates;
    {
        std::lock_guard lock(registry.mutex);
        auto found = registry.libraryOverrides.find(location.name);
        if (found != registry.libraryOverrides.end()) {
            candidates.push_back(found->second);
        }
    }
    // For executable "/usr/bin/app" and name "X": "/usr/bin/X", then "/usr/lib/X", then each
    // built-in path in order; the first existing directory wins.
    if (candidates.empty()) {
        std::string executable = executablePath();
        if (!executable.empty()) {
            fs::path directory = fs::path(executable).parent_path();
            candidates.push_back((directory / location.name).string());
            candidates.push_back((directory.parent_path() / "lib" / location.name).string());
        }
        candidates.insert(candidates.end(), location.builtInPaths.begin(), location.builtInPaths.end());
    }
    for (const auto& candidate : candidates) {
        if (auto bundle = bundleWithPath(candidate)) {
            return bundle;
        }
    }

    std::string tried;
    for (const auto& candidate : candidates) {
        tried += (tried.empty() ? "" : ", ") + candidate;
    }
    {
        std::lock_guard lock(registry.mutex);
        // insert reports true only the first time, so the warning is printed once per name.
        if (registry.reportedMissing.insert(location.name).second) {
            std::fprintf(stderr,
                         "The resource bundle %s was not found (looked in: %s); its resources are missing.\n",
                         location.name.c_str(), tried.c_str());
        }
    }
    // Never returns null: a bundle is made for the first candidate, or the bare name, even though
    // it may not exist, so its resource lookups find nothing. Its domain is the path's stem, e.g.
    // "/usr/lib/Foo.bundle" gives "Foo".
    std::string path = candidates.empty() ? location.name : candidates.front();
    fs::path asPath(path);
    return std::shared_ptr<Bundle>(new Bundle(path, asPath.stem().string(), (asPath / "locale").string()));
}

void Bundle::setLibraryBundlePath(const std::string& name, const std::string& path) {
    auto& registry = BundleRegistry::shared();
    std::lock_guard lock(registry.mutex);
    if (path.empty()) {
        registry.libraryOverrides.erase(name);
    } else {
        registry.libraryOverrides[name] = path;
    }
}

// The name is the last component's stem: "/res/Foo.bundle" and "/res/Foo.bundle/" both give "Foo",
// the trailing slash leaving an empty filename so the parent is used.
std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path) {
    if (!isDirectory(path)) {
        return nullptr;
    }
    fs::path asPath(path);
    std::string name =
        asPath.filename().empty() ? asPath.parent_path().stem().string() : asPath.stem().string();
    return std::shared_ptr<Bundle>(new Bundle(path, name, (asPath / "locale").string()));
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path, const std::string& textDomain,
                                               const std::string& localeDirectory) {
    if (!isDirectory(path)) {
        return nullptr;
    }
    return std::shared_ptr<Bundle>(new Bundle(path, textDomain, localeDirectory));
}

// For name "icon", type "png" and directory "img": path_/img/icon.png, returned only if it is a
// regular file; an empty type uses the name alone.
std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                   const std::string& directory) const {
    if (name.empty()) {
        return std::nullopt;
    }
    fs::path file = fs::path(path_);
    if (!directory.empty()) {
        file /= directory;
    }
    file /= type.empty() ? name : name + "." + type;
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return std::nullopt;
    }
    return file.string();
}

// A non-empty table replaces the bundle's domain. With no key, no domain or no translation, the
// result is `value`, or `key` when `value` is empty.
std::string Bundle::localizedStringForKey(const std::string& key, const std::string& value,
                                          const std::string& table) const {
    const std::string& domain = table.empty() ? textDomain_ : table;
    if (!key.empty() && !domain.empty()) {
        if (auto translated = Catalogues::shared().translate(domain, localeDirectory_, key)) {
            return *translated;
        }
    }
    return value.empty() ? key : value;
}
