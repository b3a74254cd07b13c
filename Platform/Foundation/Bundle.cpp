#include "Platform/Foundation/Bundle.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/StringsTable.hpp"

namespace fs = std::filesystem;

namespace foundation {

namespace {

// Keys looked up and found in no table: key → table of the first miss.
struct MissedStringKeyRecord {
    static constexpr std::size_t capacity = 1024;
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> tableByKey;
};

MissedStringKeyRecord& missedStringKeyRecord() {
    static auto* record = new MissedStringKeyRecord();
    return *record;
}

void recordMissedStringKey(std::string_view key, const std::string& table) {
    if (key.empty()) return;
    auto& record = missedStringKeyRecord();
    std::lock_guard lock(record.mutex);
    if (record.tableByKey.size() >= MissedStringKeyRecord::capacity) return;
    if (record.tableByKey.find(key) == record.tableByKey.end()) record.tableByKey.emplace(std::string(key), table);
}

// The strings tables look-ups have been asked of, by bundle folder and table name, with the
// values of each localization's table read on first need (for the screen audit's language check).
struct LookedUpTableRecord {
    std::mutex mutex;
    std::set<std::pair<std::string, std::string>> tables;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> valuesByFile;
};

LookedUpTableRecord& lookedUpTableRecord() {
    static auto* record = new LookedUpTableRecord();
    return *record;
}

void recordLookedUpTable(const std::string& bundlePath, const std::string& table) {
    auto& record = lookedUpTableRecord();
    std::lock_guard lock(record.mutex);
    record.tables.emplace(bundlePath, table);
}

void logBundleProblem(const std::string& message) { writeLogLine("Bundle: " + message); }

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string canonical(const fs::path& path) {
    std::error_code ec;
    auto result = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path.string() : result.string();
}

// The program's file does not change while it runs: read once.
const std::string& executablePath() {
    static const auto* program = [] {
        std::error_code ec;
        auto path = fs::read_symlink("/proc/self/exe", ec);
        return new std::string(ec ? std::string() : path.string());
    }();
    return *program;
}

// Lower case with "_" as "-", so "de_CH" and "de-ch" compare equal.
std::string normalizedTag(std::string_view tag) {
    std::string out(tag);
    for (auto& c : out) {
        if (c == '_') c = '-';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string languageOf(const std::string& normalized) { return normalized.substr(0, normalized.find('-')); }

// The localization that serves one preferred language: an exact match, else
// the preference cut back subtag by subtag ("zh-hant-tw", "zh-hant", "zh"),
// else another regional form of its language.
std::optional<std::string> match(const std::vector<std::string>& localizations, const std::string& preference) {
    auto wanted = normalizedTag(preference);
    if (wanted.empty()) return std::nullopt;
    for (auto prefix = wanted;;) {
        for (const auto& l : localizations) {
            if (normalizedTag(l) == prefix) return l;
        }
        auto dash = prefix.rfind('-');
        if (dash == std::string::npos) break;
        prefix.resize(dash);
    }
    auto language = languageOf(wanted);
    for (const auto& l : localizations) {
        if (languageOf(normalizedTag(l)) == language) return l;
    }
    return std::nullopt;
}

struct BundleRegistry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Bundle>> bundles;
    // Absolute paths as asked for, to their canonical key: the resource lookups of the
    // libraries name the same few folders again and again, and making a path canonical
    // reads every link on its way.
    std::map<std::string, std::string, std::less<>> keys;
};

BundleRegistry& bundleRegistry() {
    static auto* instance = new BundleRegistry();
    return *instance;
}

// A symbol of this library, for finding the folder of the platform libraries.
void libraryAnchor() {}

}  // namespace

Bundle::Bundle(std::string path) : path_(std::move(path)) {
    auto infoPath = fs::path(path_) / "Info.plist";
    std::error_code ec;
    if (fs::exists(infoPath, ec)) {
        auto bytes = Data::contentsOfFile(infoPath.string());
        auto parsed =
            bytes.ok() ? PropertyListSerialization::propertyList(bytes.value()) : Result<Value>(bytes.error());
        if (parsed.ok() && parsed.value().isDictionary()) {
            info_ = *parsed.value().asDictionary();
        } else {
            logBundleProblem(infoPath.string() + " is no property-list dictionary" +
                             (parsed.ok() ? std::string() : ": " + parsed.error()->localizedDescription()));
        }
    }
    // The folder's names are read as they are: a bundle holds hundreds of resources and only
    // its few localization folders matter here.
    if (DIR* folder = ::opendir(path_.c_str())) {
        constexpr std::string_view suffix = ".lproj";
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view name = entry->d_name;
            if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
            const auto stem = name.substr(0, name.size() - suffix.size());
            if (stem == "Base") continue;
            if (entry->d_type != DT_DIR && !isDirectory(path_ + "/" + std::string(name))) continue;
            localizations_.emplace_back(stem);
        }
        ::closedir(folder);
    }
    std::sort(localizations_.begin(), localizations_.end());
}

std::shared_ptr<Bundle> Bundle::create(const std::string& path) {
    if (path.empty() || !isDirectory(path)) return nullptr;
    auto& r = bundleRegistry();
    const bool absolute = path.front() == '/';
    std::string key;
    {
        std::lock_guard lock(r.mutex);
        if (auto known = absolute ? r.keys.find(path) : r.keys.end(); known != r.keys.end()) key = known->second;
    }
    if (key.empty()) key = canonical(path);
    {
        std::lock_guard lock(r.mutex);
        if (absolute) r.keys.emplace(path, key);
        if (auto it = r.bundles.find(key); it != r.bundles.end()) return it->second;
    }
    // Reading Info.plist happens outside the lock; a racing creation of the same
    // folder keeps the first object.
    auto bundle = std::shared_ptr<Bundle>(new Bundle(key));
    std::lock_guard lock(r.mutex);
    return r.bundles.emplace(key, std::move(bundle)).first->second;
}

std::shared_ptr<Bundle> Bundle::create(const URL& url) {
    if (!url.isFileURL()) return nullptr;
    return create(url.path());
}

namespace {

// `lasting` is false when the environment names a folder that is not there
// (yet), so the next call looks again and says so again.
std::shared_ptr<Bundle> findMainBundle(const std::optional<std::string>& named, bool& lasting) {
    lasting = true;
    if (named && !named->empty()) {
        if (auto bundle = Bundle::create(*named)) return bundle;
        logBundleProblem(std::string(Bundle::mainBundleEnvironmentKey) + " names no folder: " + *named);
        lasting = false;
    }
    const auto& program = executablePath();
    if (program.empty()) return Bundle::create(fs::current_path().string());
    fs::path programPath(program);
    auto resources = programPath.parent_path() / (programPath.filename().string() + ".resources");
    if (auto bundle = Bundle::create(resources.string())) return bundle;
    return Bundle::create(programPath.parent_path().string());
}

// The main bundle found for the environment's value, so that asking again
// (every request's headers do) touches no file while that value stays, and reads
// the environment again only once an override has changed.
struct MainBundleCache {
    std::mutex mutex;
    std::optional<std::string> named;
    std::shared_ptr<Bundle> bundle;
    std::uint64_t generation = 0;  // of the environment `named` was read in
};

MainBundleCache& mainBundleCache() {
    static auto* cache = new MainBundleCache();
    return *cache;
}

}  // namespace

std::shared_ptr<Bundle> Bundle::mainBundle() {
    auto& info = ProcessInfo::processInfo();
    auto& cache = mainBundleCache();
    // Read before the value: a change in between leaves an older generation kept, and so a
    // second look next time, never a stale bundle.
    const auto generation = info.environmentGeneration();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.bundle && cache.generation == generation) return cache.bundle;
    }
    auto named = info.environmentValue(std::string(mainBundleEnvironmentKey));
    {
        std::lock_guard lock(cache.mutex);
        if (cache.bundle && cache.named == named) {
            cache.generation = generation;
            return cache.bundle;
        }
    }
    bool lasting = false;
    auto bundle = findMainBundle(named, lasting);
    if (bundle && lasting) {
        std::lock_guard lock(cache.mutex);
        cache.named = std::move(named);
        cache.bundle = bundle;
        cache.generation = generation;
    }
    return bundle;
}

std::shared_ptr<Bundle> Bundle::forAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
    fs::path file(info.dli_fname);
    // The program itself may be reported by the name it was started with.
    if (file.is_relative() || file.empty()) file = executablePath();
    return create(file.parent_path().string());
}

std::shared_ptr<Bundle> Bundle::named(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return nullptr;
    // The folder of this library stays where it was loaded: looked up once, as dladdr walks every
    // loaded object's segments.
    static const auto* const libraryFolder = [] {
        auto library = forAddress(reinterpret_cast<const void*>(&libraryAnchor));
        return new std::string(library ? library->bundlePath() : std::string());
    }();
    for (const auto& container : {mainBundle(), create(*libraryFolder)}) {
        if (!container) continue;
        if (auto path = container->pathForResource(name, "bundle")) {
            if (auto bundle = create(*path)) return bundle;
        }
    }
    return nullptr;
}

URL Bundle::bundleURL() const { return URL::fileURLWithPath(path_, true); }

std::optional<std::string> Bundle::bundleIdentifier() const {
    if (const auto* text = info_["CFBundleIdentifier"].asString()) return *text;
    return std::nullopt;
}

std::string Bundle::developmentLocalization() const {
    if (const auto* text = info_["CFBundleDevelopmentRegion"].asString(); text && !text->empty()) return *text;
    return "en";
}

std::vector<std::string> Bundle::preferredLocalizationsFromArray(const std::vector<std::string>& localizations,
                                                                 const std::vector<std::string>& preferences) {
    if (localizations.empty()) return {};
    for (const auto& preference : preferences) {
        if (auto found = match(localizations, preference)) return {*found};
    }
    if (auto english = match(localizations, "en")) return {*english};
    return {localizations.front()};
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    if (localizations_.empty()) return {};
    for (const auto& preference : Locale::preferredLanguages()) {
        if (auto found = match(localizations_, preference)) return {*found};
    }
    if (auto development = match(localizations_, developmentLocalization())) return {*development};
    return {localizations_.front()};
}

std::vector<std::string> Bundle::lookupLocalizations() const {
    std::vector<std::string> order;
    auto add = [&order](const std::string& l) {
        if (std::find(order.begin(), order.end(), l) == order.end()) order.push_back(l);
    };
    for (const auto& preference : Locale::preferredLanguages()) {
        if (auto found = match(localizations_, preference)) add(*found);
    }
    if (auto development = match(localizations_, developmentLocalization())) add(*development);
    return order;
}

std::optional<std::string> Bundle::findIn(const std::string& folder, std::string_view name, std::string_view type,
                                          std::string_view directory) const {
    std::string file(name);
    if (!type.empty()) {
        if (type.front() != '.') file.push_back('.');
        file.append(type);
    }
    // Resource names come from code, but a name must still not climb out of the bundle.
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..") return std::nullopt;
    fs::path candidate = fs::path(folder);
    if (!directory.empty()) {
        fs::path sub(directory);
        for (const auto& part : sub) {
            if (part == "..") return std::nullopt;
        }
        if (sub.is_absolute()) return std::nullopt;
        candidate /= sub;
    }
    candidate /= file;
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return std::nullopt;
    return candidate.string();
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view ofType,
                                                   std::string_view inDirectory) const {
    const auto localizations = lookupLocalizations();
    std::string key;
    key.append(name).push_back('\0');
    key.append(ofType).push_back('\0');
    key.append(inDirectory);
    for (const auto& localization : localizations) key.append(1, '\0').append(localization);
    {
        std::lock_guard lock(foundMutex_);
        if (auto it = found_.find(key); it != found_.end()) return it->second;
    }
    auto found = findIn(path_, name, ofType, inDirectory);
    for (auto it = localizations.begin(); !found && it != localizations.end(); ++it)
        found = findIn(path_ + "/" + *it + ".lproj", name, ofType, inDirectory);
    std::lock_guard lock(foundMutex_);
    return found_.emplace(std::move(key), std::move(found)).first->second;
}

std::optional<std::string> Bundle::pathForResourceForLocalization(std::string_view name, std::string_view ofType,
                                                                  std::string_view inDirectory,
                                                                  std::string_view localizationName) const {
    if (localizationName.empty() || localizationName.find('/') != std::string_view::npos) return std::nullopt;
    return findIn(path_ + "/" + std::string(localizationName) + ".lproj", name, ofType, inDirectory);
}

std::optional<URL> Bundle::URLForResource(std::string_view name, std::string_view withExtension,
                                          std::string_view subdirectory) const {
    auto path = pathForResource(name, withExtension, subdirectory);
    if (!path) return std::nullopt;
    return URL::fileURLWithPath(*path, isDirectory(*path));
}

std::shared_ptr<const std::map<std::string, std::string>> Bundle::table(const std::string& path) const {
    {
        std::lock_guard lock(tablesMutex_);
        if (auto it = tables_.find(path); it != tables_.end()) return it->second;
    }
    auto read = StringsTable::read(path);
    std::shared_ptr<const std::map<std::string, std::string>> entries;
    if (read.ok()) {
        entries = std::make_shared<const std::map<std::string, std::string>>(std::move(read.value()));
    } else {
        logBundleProblem("the strings table is ignored: " + read.error()->localizedDescription());
        entries = std::make_shared<const std::map<std::string, std::string>>();
    }
    std::lock_guard lock(tablesMutex_);
    return tables_.emplace(path, std::move(entries)).first->second;
}

std::shared_ptr<const std::map<std::string, std::string>> Bundle::pluralTable(const std::string& path) const {
    {
        std::lock_guard lock(tablesMutex_);
        if (auto it = tables_.find(path); it != tables_.end()) return it->second;
    }
    std::map<std::string, std::string> formats;
    auto read = PropertyListSerialization::propertyListWithContentsOfFile(path);
    if (read.ok() && read.value().isDictionary()) {
        for (const auto& entry : *read.value().asDictionary()) {
            if (auto rule = pluralFormatOfStringsDictEntry(entry.value)) formats.emplace(entry.key, std::move(*rule));
        }
    } else {
        logBundleProblem("the plural strings table is ignored: " +
                         (read.ok() ? std::string("no dictionary") : read.error()->localizedDescription()));
    }
    auto entries = std::make_shared<const std::map<std::string, std::string>>(std::move(formats));
    std::lock_guard lock(tablesMutex_);
    pluralTexts_.erase(path);
    return tables_.emplace(path, std::move(entries)).first->second;
}

bool Bundle::pluralTableMayHold(const std::string& path, std::string_view key) const {
    std::lock_guard lock(tablesMutex_);
    if (tables_.contains(path)) return true;
    auto text = pluralTexts_.find(path);
    if (text == pluralTexts_.end()) {
        auto bytes = Data::contentsOfFile(path);
        text = pluralTexts_.emplace(path, bytes.ok() ? bytes.value().toString() : std::string()).first;
    }
    // Most keys have no plural rule, and the table is parsed only for one that may: a key written
    // plainly in an XML table appears as its element. A binary table, a key needing escapes and
    // a table with entities or character data are parsed to be sure.
    const std::string& xml = text->second;
    const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '&' && c != '<' && c != '>';
    });
    if (!plain || xml.compare(0, 6, "bplist") == 0 || xml.find('&') != std::string::npos ||
        xml.find("CDATA") != std::string::npos)
        return true;
    std::string element;
    element.append("<key>").append(key).append("</key>");
    return xml.find(element) != std::string::npos;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value,
                                          std::string_view tableName) const {
    auto name = tableName.empty() ? std::string(defaultStringsTable) : std::string(tableName);
    recordLookedUpTable(path_, name);
    // A plural rule of the key wins over its plain text, as on the platform.
    if (auto path = pathForResource(name, "stringsdict"); path && pluralTableMayHold(*path, key)) {
        auto entries = pluralTable(*path);
        if (auto it = entries->find(std::string(key)); it != entries->end()) return it->second;
    }
    if (auto path = pathForResource(name, "strings")) {
        auto entries = table(*path);
        if (auto it = entries->find(std::string(key)); it != entries->end()) return it->second;
    }
    recordMissedStringKey(key, name);
    return value.empty() ? std::string(key) : std::string(value);
}

std::optional<std::string> Bundle::englishOnlyText(std::string_view text, std::string_view language) {
    if (text.empty() || language.empty() || language == "en") return std::nullopt;
    auto& record = lookedUpTableRecord();
    std::lock_guard lock(record.mutex);
    auto values = [&](const std::string& file) -> const std::set<std::string, std::less<>>& {
        auto it = record.valuesByFile.find(file);
        if (it != record.valuesByFile.end()) return it->second;
        std::set<std::string, std::less<>> read;
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) {
            if (auto table = StringsTable::read(file); table.ok()) {
                for (const auto& [key, value] : table.value()) read.insert(value);
            }
        }
        return record.valuesByFile.emplace(file, std::move(read)).first->second;
    };
    std::optional<std::string> english;
    for (const auto& [bundle, table] : record.tables) {
        if (values(bundle + "/" + std::string(language) + ".lproj/" + table + ".strings").contains(text))
            return std::nullopt;
        if (!english && values(bundle + "/en.lproj/" + table + ".strings").contains(text)) english = table;
    }
    return english;
}

std::optional<Bundle::MissedStringKey> Bundle::missedStringKey(std::string_view key) {
    auto& record = missedStringKeyRecord();
    std::lock_guard lock(record.mutex);
    auto it = record.tableByKey.find(key);
    if (it == record.tableByKey.end()) return std::nullopt;
    return MissedStringKey{it->first, it->second};
}

std::vector<Bundle::MissedStringKey> Bundle::missedStringKeys() {
    auto& record = missedStringKeyRecord();
    std::lock_guard lock(record.mutex);
    std::vector<MissedStringKey> keys;
    keys.reserve(record.tableByKey.size());
    for (const auto& [key, table] : record.tableByKey) keys.push_back({key, table});
    return keys;
}

}  // namespace foundation
