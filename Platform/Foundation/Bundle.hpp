#pragma once
// Bundles: folders of resources with an information dictionary (Info.plist at
// the top) and localized resources in <language>.lproj sub-folders.
//
// Where bundles are:
// - The main bundle is the folder named by the environment variable
//   "QUELMO_MAIN_BUNDLE" when set (tests point it at a fixture), else the folder
//   <program>.resources beside the running program when there is one, else the
//   program's own folder.
// - A library's code bundle is the folder that holds the library file, found
//   with dladdr from the address of any of its symbols (`forAddress`). The build
//   copies each library's resource bundle into that folder as <Name>.bundle.
// - A named bundle is <Name>.bundle inside the main bundle, else beside the
//   platform libraries.
//
// Localization: the bundle's localizations are its .lproj folders ("Base"
// aside). The preferred one is the first of the user's preferred languages
// (Locale::preferredLanguages) that a localization matches, exactly or by its
// language ("de-CH" is served by "de"); without a match, the development
// localization (CFBundleDevelopmentRegion, else "en"). Resources are looked up
// unlocalized first, then in the matching localizations in order of preference,
// then in the development localization.
//
// Bundles are immutable values of their folder; one object per folder lives for
// the whole run. Everything may be called from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {

class Bundle {
public:
    static constexpr std::string_view mainBundleEnvironmentKey = "QUELMO_MAIN_BUNDLE";
    static constexpr std::string_view defaultStringsTable = "Localizable";

    static std::shared_ptr<Bundle> mainBundle();
    /// The bundle of an existing folder, else null.
    static std::shared_ptr<Bundle> create(const std::string& path);
    static std::shared_ptr<Bundle> create(const URL& url);
    /// The bundle that holds the library (or program) whose code contains `address`.
    static std::shared_ptr<Bundle> forAddress(const void* address);
    /// <name>.bundle in the main bundle, else beside the platform libraries; null when neither exists.
    static std::shared_ptr<Bundle> named(const std::string& name);

    /// The absolute, canonical folder path.
    const std::string& bundlePath() const { return path_; }
    URL bundleURL() const;

    const Value::Dictionary& infoDictionary() const { return info_; }
    /// The info dictionary's value for `key`, or a null Value.
    const Value& objectForInfoDictionaryKey(std::string_view key) const { return info_[key]; }
    /// CFBundleIdentifier when it is a text.
    std::optional<std::string> bundleIdentifier() const;

    /// The path of `name` (with `ofType` as extension unless empty) inside
    /// `inDirectory` of the bundle, searched as described on top; nullopt when missing.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view ofType,
                                               std::string_view inDirectory = {}) const;
    /// As pathForResource, but only in the given localization's folder.
    std::optional<std::string> pathForResourceForLocalization(std::string_view name, std::string_view ofType,
                                                              std::string_view inDirectory,
                                                              std::string_view localizationName) const;
    std::optional<URL> URLForResource(std::string_view name, std::string_view withExtension,
                                      std::string_view subdirectory = {}) const;

    /// The .lproj folder names without extension, sorted ("Base" excluded).
    const std::vector<std::string>& localizations() const { return localizations_; }
    /// CFBundleDevelopmentRegion, else "en".
    std::string developmentLocalization() const;
    /// The localization chosen for the current preferred languages (one entry),
    /// or empty when the bundle has none.
    std::vector<std::string> preferredLocalizations() const;
    /// The localization of `localizations` that serves `preferences` best (one
    /// entry); without a match "en" when offered, else the first; empty when
    /// `localizations` is empty.
    static std::vector<std::string> preferredLocalizationsFromArray(const std::vector<std::string>& localizations,
                                                                    const std::vector<std::string>& preferences);

    /// The text of `key` in the strings table `tableName` (default
    /// "Localizable") of the preferred localization. A missing key gives `value`
    /// when it is not empty, else the key itself. A table that cannot be read is
    /// reported once on stderr and treated as empty.
    std::string localizedStringForKey(std::string_view key, std::string_view value = {},
                                      std::string_view tableName = {}) const;

    /// A key a look-up found in no table, so the caller's value or the key
    /// itself was answered. The process keeps the first 1,024 distinct keys
    /// missed in any bundle, for the screen audit, which names a text on screen
    /// that is such a key.
    struct MissedStringKey {
        std::string key;
        std::string table;
    };
    /// The first recorded miss of `key`, if any.
    static std::optional<MissedStringKey> missedStringKey(std::string_view key);
    /// Every recorded miss, sorted by key.
    static std::vector<MissedStringKey> missedStringKeys();

    /// Whether `text` is a value of an English strings table ("en.lproj") and
    /// of no table of `language` ("de"), among the tables of the bundles that
    /// have answered look-ups: an English text left in a drawing of another
    /// language. Answers the English table's name ("Localizable"), or nothing.
    static std::optional<std::string> englishOnlyText(std::string_view text, std::string_view language);

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

private:
    explicit Bundle(std::string path);
    std::vector<std::string> lookupLocalizations() const;
    std::optional<std::string> findIn(const std::string& folder, std::string_view name, std::string_view type,
                                      std::string_view directory) const;
    std::shared_ptr<const std::map<std::string, std::string>> table(const std::string& path) const;

    std::string path_;
    Value::Dictionary info_;
    std::vector<std::string> localizations_;
    std::shared_ptr<const std::map<std::string, std::string>> pluralTable(const std::string& path) const;
    bool pluralTableMayHold(const std::string& path, std::string_view key) const;
    mutable std::mutex tablesMutex_;
    // The plural tables' texts not parsed yet, looked through for a key first.
    mutable std::map<std::string, std::string> pluralTexts_;
    mutable std::map<std::string, std::shared_ptr<const std::map<std::string, std::string>>> tables_;
    // Where each resource was found, or that it was not, by its name, type, folder and the
    // localizations searched: the folder does not change, and a text looked up again would
    // otherwise ask the file system for every candidate each time.
    mutable std::mutex foundMutex_;
    mutable std::map<std::string, std::optional<std::string>, std::less<>> found_;
};

}  // namespace foundation
