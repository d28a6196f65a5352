/*
 * Tests how Bundle finds and replaces the main bundle, builds bundles from directories and from
 * BundleLocation search lists, resolves resource paths, and picks translations from gettext
 * catalogues according to LANGUAGE. Tests that change process-wide state, through setMainBundle or
 * setLibraryBundlePath, undo it before their checks so later tests see the defaults. The
 * localisation tests run under LocalisationFixture, which clears the language variables first. The
 * last test builds its own binary catalogues with writeCatalogue, so that empty and damaged input
 * can be checked.
 */
#include "LocalisationFixture.hpp"

#include <Foundation/Bundle.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A scratch directory removed at the end of the test.
class ScratchDirectory {
public:
    // The process id and the name go into the path, so separate test processes and separate tests
    // never share a directory. For example, "plain.bundle" in process 4242 becomes
    // <temp>/orvalen-4242-plain.bundle.
    explicit ScratchDirectory(const std::string& name)
        : path_(fs::temp_directory_path() / ("orvalen-" + std::to_string(getpid()) + "-" + name)) {
        // Clears anything left at the same path by an earlier run before the directory is
        // recreated empty.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDirectory() { fs::remove_all(path_); }
    fs::path path() const { return path_; }
    void addFile(const std::string& relative) const {
        // Creates any missing parent directories first, so nested paths such as "fonts/Face.ttf"
        // work. The file holds one byte because only its existence matters.
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative) << "x";
    }

private:
    fs::path path_;
};

// AppClass has no ClassBundle specialisation, while LibraryClass gets one below; the
// bundleForClass test tells them apart this way.
struct AppClass {};
struct LibraryClass {};

// The directory that holds the running test binary, which the default main bundle must match.
std::string executableDirectory() {
    return fs::path(Bundle::executablePath()).parent_path().string();
}

} // namespace

// Gives LibraryClass a location named TestLibrary.bundle with an empty list of built-in paths. The
// bundleForClass test points that name at a scratch directory with setLibraryBundlePath.
template <> struct ClassBundle<LibraryClass> {
    static std::optional<BundleLocation> location() { return BundleLocation{"TestLibrary.bundle", {}}; }
};

using BundleLocalisation = LocalisationFixture;

TEST(Bundle, MainBundleIsTheExecutablesDirectoryWithItsNameAsTextDomain) {
    auto bundle = Bundle::mainBundle();

    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->bundlePath(), executableDirectory());
    EXPECT_EQ(bundle->textDomain(), "FoundationTests");
}

// setMainBundle(nullptr) runs before the checks, so the replacement never outlives this test. The
// last check shows that nullptr brings back the executable-directory default.
TEST(Bundle, SetMainBundleReplacesItAndNullRestoresTheDefault) {
    ScratchDirectory host("host");
    auto hostBundle = Bundle::bundleWithPath(host.path().string(), "Host", "");

    Bundle::setMainBundle(hostBundle);
    auto replaced = Bundle::mainBundle();
    Bundle::setMainBundle(nullptr);

    EXPECT_EQ(replaced, hostBundle);
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), executableDirectory());
}

TEST(Bundle, BundleWithPathNeedsAnExistingDirectory) {
    ScratchDirectory dir("plain.bundle");
    dir.addFile("file.txt");

    auto bundle = Bundle::bundleWithPath(dir.path().string());

    ASSERT_NE(bundle, nullptr);
    // The text domain is the directory name without ".bundle": "orvalen-<pid>-plain.bundle" gives
    // "orvalen-<pid>-plain". The locale directory defaults to <bundle>/locale.
    EXPECT_EQ(bundle->textDomain(), "orvalen-" + std::to_string(getpid()) + "-plain");
    EXPECT_EQ(bundle->localeDirectory(), (dir.path() / "locale").string());
    // A missing path, a regular file and an empty string each give nullptr instead of a bundle.
    EXPECT_EQ(Bundle::bundleWithPath((dir.path() / "missing").string()), nullptr);
    EXPECT_EQ(Bundle::bundleWithPath((dir.path() / "file.txt").string()), nullptr);
    EXPECT_EQ(Bundle::bundleWithPath(""), nullptr);
}

TEST(Bundle, PathForResourceFindsOnlyExistingFiles) {
    ScratchDirectory dir("resources");
    dir.addFile("icon.png");
    dir.addFile("icon@2x.png");
    dir.addFile("fonts/Face.ttf");
    dir.addFile("README");
    fs::create_directories(dir.path() / "folder.png");
    auto bundle = Bundle::bundleWithPath(dir.path().string());

    // Resources resolve as <bundle>/[subdirectory/]<name>.<type>, and an empty type means no
    // extension, as with README. A nullopt comes back for a missing file, for a file in a
    // subdirectory that was not named (no recursive search), for a directory that matches the
    // name, and for an empty name.
    EXPECT_EQ(bundle->pathForResource("icon", "png"), (dir.path() / "icon.png").string());
    EXPECT_EQ(bundle->pathForResource("icon@2x", "png"), (dir.path() / "icon@2x.png").string());
    EXPECT_EQ(bundle->pathForResource("Face", "ttf", "fonts"), (dir.path() / "fonts/Face.ttf").string());
    EXPECT_EQ(bundle->pathForResource("README", ""), (dir.path() / "README").string());
    EXPECT_EQ(bundle->pathForResource("icon@3x", "png"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("Face", "ttf"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("folder", "png"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("", "png"), std::nullopt);
}

TEST(Bundle, LibraryBundleIsFoundAtItsBuiltInPathWhenNothingLiesBesideTheExecutable) {
    ScratchDirectory built("built");
    fs::create_directories(built.path() / "Lib.bundle");
    BundleLocation location{
        "Lib.bundle", {(built.path() / "missing.bundle").string(), (built.path() / "Lib.bundle").string()}};

    // Nothing named Lib.bundle lies beside the executable, so the built-in paths are tried in
    // order. The missing first entry is skipped and the second, existing one is used; its domain
    // "Lib" again drops the extension.
    auto bundle = Bundle::bundleForLocation(location);

    EXPECT_EQ(bundle->bundlePath(), (built.path() / "Lib.bundle").string());
    EXPECT_EQ(bundle->textDomain(), "Lib");
}

TEST(Bundle, LibraryBundleBesideTheExecutableComesBeforeTheBuiltInPath) {
    ScratchDirectory built("built-beside");
    fs::create_directories(built.path() / "Beside.bundle");
    // The process id keeps this directory, created next to the real executable, unique to this
    // run.
    std::string name = "Beside-" + std::to_string(getpid()) + ".bundle";
    fs::path beside = fs::path(executableDirectory()) / name;
    fs::create_directories(beside);
    BundleLocation location{name, {(built.path() / "Beside.bundle").string()}};

    auto bundle = Bundle::bundleForLocation(location);
    // Removed straight after the lookup so it never stays beside the executable; the bundle
    // already holds the resolved path.
    fs::remove_all(beside);

    EXPECT_EQ(bundle->bundlePath(), beside.string());
}

TEST(Bundle, OverriddenLibraryBundlePathWinsUntilCleared) {
    ScratchDirectory built("built-override");
    ScratchDirectory replacement("replacement");
    fs::create_directories(built.path() / "Over.bundle");
    BundleLocation location{"Over.bundle", {(built.path() / "Over.bundle").string()}};

    Bundle::setLibraryBundlePath("Over.bundle", replacement.path().string());
    auto overridden = Bundle::bundleForLocation(location);
    // An empty path clears the override, and the built-in path is found again.
    Bundle::setLibraryBundlePath("Over.bundle", "");
    auto cleared = Bundle::bundleForLocation(location);

    EXPECT_EQ(overridden->bundlePath(), replacement.path().string());
    EXPECT_EQ(cleared->bundlePath(), (built.path() / "Over.bundle").string());
}

TEST(Bundle, MissingLibraryBundleGivesAnEmptyBundleAndOneMessage) {
    // The message comes once per process and name, so each run of this test needs its own.
    static int run = 0;
    std::string name = "Nowhere" + std::to_string(++run) + ".bundle";
    BundleLocation location{name, {"/nonexistent/" + name}};

    // Both lookups happen while stderr is captured, so the checks can confirm the message names
    // the bundle and the searched path. The last check confirms it appears only once.
    testing::internal::CaptureStderr();
    auto first = Bundle::bundleForLocation(location);
    auto second = Bundle::bundleForLocation(location);
    std::string message = testing::internal::GetCapturedStderr();

    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A bundle that is not found is still non-null: it finds no resources and returns keys
    // untranslated.
    EXPECT_EQ(first->pathForResource("icon", "png"), std::nullopt);
    EXPECT_EQ(first->localizedStringForKey("Hello"), "Hello");
    EXPECT_NE(message.find(name + " was not found"), std::string::npos) << message;
    EXPECT_NE(message.find("/nonexistent/" + name), std::string::npos) << message;
    // find and rfind give the same position only when the text occurs exactly once; the check
    // above already shows that it occurs.
    EXPECT_EQ(message.find(name + " was not found"), message.rfind(name + " was not found"));
}

TEST(Bundle, BundleForClassIsTheMainBundleForApplicationClassesAndTheLibrarysOtherwise) {
    ScratchDirectory library("library");
    // LibraryClass's location lists no built-in path, so this override is what lets its bundle
    // resolve. It is cleared before the checks.
    Bundle::setLibraryBundlePath("TestLibrary.bundle", library.path().string());

    auto appBundle = Bundle::bundleForClass<AppClass>();
    auto libraryBundle = Bundle::bundleForClass<LibraryClass>();
    Bundle::setLibraryBundlePath("TestLibrary.bundle", "");

    EXPECT_EQ(appBundle, Bundle::mainBundle());
    EXPECT_EQ(libraryBundle->bundlePath(), library.path().string());
}

TEST_F(BundleLocalisation, TranslatesForTheLanguageInTheEnvironment) {
    struct Case {
        const char* language;
        const char* key;
        const char* expected;
    };
    // "xx:fr" is a list in which the unknown "xx" is passed over and French is used. "en" and ""
    // give back the key, as do a German key with no entry and "Cancel" in French. "Größe" checks a
    // non-ASCII key.
    const Case cases[] = {
        {"de", "Hello", "Hallo"},      {"de", "Cancel", "Abbrechen"},
        {"de", "Größe", "Größe (de)"}, {"de", "Not in the catalogue", "Not in the catalogue"},
        {"fr", "Hello", "Bonjour"},    {"fr", "Cancel", "Cancel"},
        {"en", "Hello", "Hello"},      {"xx:fr", "Hello", "Bonjour"},
        {"", "Hello", "Hello"},
    };
    auto bundle = bundleWithCatalogues();

    for (const auto& c : cases) {
        setLanguage(c.language);

        std::string text = bundle->localizedStringForKey(c.key);

        EXPECT_EQ(text, c.expected) << "LANGUAGE=" << c.language << " key " << c.key;
    }
}

TEST_F(BundleLocalisation, LanguageIsReadAtEveryLookup) {
    auto bundle = bundleWithCatalogues();
    setLanguage("de");
    std::string first = bundle->localizedStringForKey("Hello");

    // LANGUAGE changes between calls on the same bundle, so each result shows the variable being
    // read at that lookup. After unsetting it the key comes back, because the fixture also cleared
    // LC_ALL, LC_MESSAGES and LANG.
    setLanguage("fr");
    std::string second = bundle->localizedStringForKey("Hello");
    unsetenv("LANGUAGE");
    std::string third = bundle->localizedStringForKey("Hello");

    EXPECT_EQ(first, "Hallo");
    EXPECT_EQ(second, "Bonjour");
    EXPECT_EQ(third, "Hello");
}

TEST_F(BundleLocalisation, LanguageWinsOverTheLocaleVariables) {
    auto bundle = bundleWithCatalogues();
    // C locales in LC_ALL and LANG do not stop LANGUAGE=de from choosing German.
    setenv("LC_ALL", "C", 1);
    setenv("LANG", "C.UTF-8", 1);
    setLanguage("de");

    std::string text = bundle->localizedStringForKey("Hello");

    EXPECT_EQ(text, "Hallo");
}

TEST_F(BundleLocalisation, MissingTranslationGivesTheValueWhenOneIsGivenElseTheKey) {
    auto bundle = bundleWithCatalogues();
    setLanguage("de");

    // The second argument is a fallback used only when no translation exists. An empty fallback
    // means the key is returned, and an empty key gives an empty string.
    EXPECT_EQ(bundle->localizedStringForKey("Unknown", "Fallback"), "Fallback");
    EXPECT_EQ(bundle->localizedStringForKey("Unknown", ""), "Unknown");
    EXPECT_EQ(bundle->localizedStringForKey("Hello", "Fallback"), "Hallo");
    EXPECT_EQ(bundle->localizedStringForKey("", ""), "");
}

TEST_F(BundleLocalisation, BundleWithoutCataloguesGivesTheKey) {
    auto with = bundleWithCatalogues();
    auto without = bundleWithoutCatalogues();
    setLanguage("de");

    // Both bundles use the domain "Greetings". Alternating between them shows that a lookup
    // through the bundle without catalogues leaves later lookups through the other one translated.
    std::string translated = with->localizedStringForKey("Hello");
    std::string untranslated = without->localizedStringForKey("Hello");
    std::string translatedAgain = with->localizedStringForKey("Hello");

    EXPECT_EQ(translated, "Hallo");
    EXPECT_EQ(untranslated, "Hello");
    EXPECT_EQ(translatedAgain, "Hallo");
}

TEST_F(BundleLocalisation, NamedTableIsItsOwnTextDomain) {
    auto library = Bundle::bundleWithPath(std::string(TEST_BUNDLES_DIR) + "/Library.bundle");
    setLanguage("de");

    EXPECT_EQ(library->textDomain(), "Library");
    EXPECT_EQ(library->localizedStringForKey("Settings"), "Einstellungen der Bibliothek");
    // The third argument names a table that acts as its own text domain. "Other" has no catalogue,
    // so the key is returned.
    EXPECT_EQ(library->localizedStringForKey("Settings", "", "Other"), "Settings");
}

TEST_F(BundleLocalisation, LookupsFromSeveralThreadsAgree) {
    auto bundle = bundleWithCatalogues();
    setLanguage("de");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t) {
        // Four threads each make 200 lookups alternating between two keys. Every mismatch adds to
        // one atomic counter, which must still be zero after all joins.
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (bundle->localizedStringForKey(i % 2 ? "Hello" : "Cancel") !=
                    (i % 2 ? "Hallo" : "Abbrechen")) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(wrong.load(), 0);
}

namespace {
// Writes a binary catalogue as msgfmt lays it out (no hash table), with the entries in
// the order given, which must be sorted by key. msgfmt itself never writes an empty
// translation, so damaged and hand-made catalogues are made here.
void writeCatalogue(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    const auto count = std::uint32_t(entries.size());
    // The header is seven 32-bit words, 28 bytes: magic, revision, count, the two table offsets,
    // and a hash table of size 0 at offset 0. Each table entry is a length and an offset, 8 bytes,
    // so three entries put keys at 28, values at 52 and strings at 76.
    const std::uint32_t keysAt = 28, valuesAt = keysAt + 8 * count;
    std::uint32_t textAt = valuesAt + 8 * count;
    std::vector<std::uint32_t> header = {0x950412de, 0, count, keysAt, valuesAt, 0, 0};
    std::vector<std::uint32_t> keyTable, valueTable;
    std::string texts;
    for (const auto& [key, value] : entries) {
        // Offsets count from the start of the file: textAt plus the bytes already collected. The
        // length leaves out the NUL appended after each string, and every key string comes before
        // every value string.
        keyTable.insert(keyTable.end(), {std::uint32_t(key.size()), textAt + std::uint32_t(texts.size())});
        texts += key + '\0';
    }
    for (const auto& [key, value] : entries) {
        valueTable.insert(valueTable.end(),
                          {std::uint32_t(value.size()), textAt + std::uint32_t(texts.size())});
        texts += value + '\0';
    }
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (const auto* table : {&header, &keyTable, &valueTable}) {
        // Writes the header and both tables as raw 4-byte words in host byte order, then the
        // strings.
        out.write(reinterpret_cast<const char*>(table->data()), std::streamsize(table->size() * 4));
    }
    out << texts;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes, which are halved by byte count below.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST_F(BundleLocalisation, EmptyOrDamagedTranslationsCountAsMissing) {
    const std::string charset = "Content-Type: text/plain; charset=UTF-8\n";
    const std::string whole =
        readFile(std::string(TEST_BUNDLES_DIR) + "/Main/locale/de/LC_MESSAGES/Greetings.mo");
    struct Case {
        const char* name;
        std::function<void(const fs::path& catalogue)> write;
    };
    const Case cases[] = {
        {"empty translations",
         [&](const fs::path& catalogue) {
             // The empty key sorts first and carries the header with the charset, keeping the
             // required order "" < "Cancel" < "Hello".
             writeCatalogue(catalogue, {{"", charset}, {"Cancel", ""}, {"Hello", ""}});
         }},
        {"catalogue cut in half",
         [&](const fs::path& catalogue) {
             fs::create_directories(catalogue.parent_path());
             std::ofstream(catalogue, std::ios::binary) << whole.substr(0, whole.size() / 2);
         }},
    };
    setLanguage("de");
    static int run = 0; // gettext keeps a catalogue it has loaded for the process's life

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir("damaged-catalogue");
        // Each case, and each repeat of the test, gets a new domain, so no catalogue loaded
        // earlier under that name is reused.
        const std::string domain = "Damaged" + std::to_string(++run);
        c.write(dir.path() / "locale/de/LC_MESSAGES" / (domain + ".mo"));
        // The explicit domain and locale directory aim the bundle at the file just written under
        // locale/de/LC_MESSAGES.
        auto bundle = Bundle::bundleWithPath(dir.path().string(), domain, (dir.path() / "locale").string());

        const std::string hello = bundle->localizedStringForKey("Hello");
        const std::string cancel = bundle->localizedStringForKey("Cancel", "Fallback");

        // Either the fallback or the real German text is accepted; anything else, such as an empty
        // string, fails.
        EXPECT_TRUE(hello == "Hello" || hello == "Hallo") << '"' << hello << '"';
        EXPECT_TRUE(cancel == "Fallback" || cancel == "Abbrechen") << '"' << cancel << '"';
    }
}
