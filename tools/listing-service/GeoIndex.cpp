/*
 * Loads the location file into memory and answers name searches and id lookups from it. Loading
 * checks each location, folds its names and builds a map by id and a sorted key list per language,
 * all of which refer to entries by their position. A search folds its text with the same function,
 * finds candidates by binary search in one key list, then filters and ranks them. Results are
 * pointers into the index's entries, so the index must outlive them.
 */
#include "tools/listing-service/GeoIndex.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tools/listing-service/SearchText.hpp"

namespace listingservice {

namespace {

using ordered_json = nlohmann::ordered_json;

// `kind` is a pointer to a member test such as is_array or is_string, so one function checks both
// shapes. Every language must be present; one missing key fails the whole value.
bool isLocalizedOf(const ordered_json& value, bool (ordered_json::*kind)() const) {
    if (!value.is_object()) return false;
    for (auto language : geoLanguages) {
        auto found = value.find(std::string(language));
        if (found == value.end() || !((*found).*kind)()) return false;
    }
    return true;
}

// Only complete documents are served: a client decodes an answer as a whole.
std::string documentFault(const ordered_json& location) {
    if (!location.is_object()) return "a location is not an object";
    auto id = location.find("id");
    if (id == location.end() || !id->is_string()) return "a location has no text \"id\"";
    auto type = location.find("type");
    // An unknown type is refused here, which is what lets load() dereference typeRank() without a
    // test. From this check on the id is known to be a text, so messages can name the location.
    if (type == location.end() || !type->is_string() || !GeoIndex::typeRank(type->get<std::string>())) {
        return "location " + id->get<std::string>() + " has no known \"type\"";
    }
    auto names = location.find("names");
    if (names == location.end() || !isLocalizedOf(*names, &ordered_json::is_array)) {
        return "location " + id->get<std::string>() + " lacks names in a language";
    }
    for (auto language : geoLanguages) {
        for (const auto& name : (*names)[std::string(language)]) {
            if (!name.is_string()) return "location " + id->get<std::string>() + " has a name that is not a text";
        }
    }
    for (const char* key : {"urlNames", "qm5"}) {
        auto found = location.find(key);
        if (found == location.end() || !isLocalizedOf(*found, &ordered_json::is_string)) {
            return "location " + id->get<std::string>() + " lacks \"" + key + "\" in a language";
        }
    }
    return {};
}

}  // namespace

// The position found is the index into every per-language array: "fr" gives 2. The comparison is
// exact, so "FR" gives nullopt.
std::optional<std::size_t> GeoIndex::languageIndex(std::string_view language) {
    auto found = std::find(geoLanguages.begin(), geoLanguages.end(), language);
    if (found == geoLanguages.end()) return std::nullopt;
    return static_cast<std::size_t>(found - geoLanguages.begin());
}

// The rank serves both as filter value and as sort order: "place" gives 0 and "zip" 5.
std::optional<std::size_t> GeoIndex::typeRank(std::string_view type) {
    auto found = std::find(geoTypes.begin(), geoTypes.end(), type);
    if (found == geoTypes.end()) return std::nullopt;
    return static_cast<std::size_t>(found - geoTypes.begin());
}

std::optional<GeoIndex> GeoIndex::load(const std::string& dataDirectory, std::string& error) {
    auto path = dataDirectory + "/geo-locations.json";
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // With exceptions turned off, malformed JSON yields a discarded value, which is no array and
    // so ends in the same error as a document of the wrong shape.
    ordered_json locations = ordered_json::parse(file, nullptr, false);
    if (!locations.is_array()) {
        error = path + " is not a JSON array";
        return std::nullopt;
    }
    GeoIndex index;
    index.entries_.reserve(locations.size());
    for (const auto& location : locations) {
        if (auto fault = documentFault(location); !fault.empty()) {
            error = path + ": " + fault;
            return std::nullopt;
        }
        GeoEntry entry;
        entry.id = location["id"].get<std::string>();
        entry.type = location["type"].get<std::string>();
        entry.typeRank = *typeRank(entry.type);
        for (std::size_t language = 0; language < geoLanguages.size(); ++language) {
            for (const auto& name : location["names"][std::string(geoLanguages[language])]) {
                entry.names[language].push_back(name.get<std::string>());
                entry.foldedNames[language].push_back(searchForm(entry.names[language].back()));
            }
        }
        // Serialised once here, compact and with the keys in the file's order, which ordered_json
        // keeps. The replace handler substitutes invalid UTF-8 where dump() would otherwise throw.
        entry.document = location.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        // entries_.size() is the position this entry takes when it is pushed below, so the id has
        // to be registered before the push. A repeated id fails the whole load, as the map could
        // reach only one of the two.
        if (!index.byId_.emplace(entry.id, index.entries_.size()).second) {
            error = path + ": the id " + entry.id + " appears twice";
            return std::nullopt;
        }
        index.entries_.push_back(std::move(entry));
    }
    for (std::size_t at = 0; at < index.entries_.size(); ++at) {
        for (std::size_t language = 0; language < geoLanguages.size(); ++language) {
            auto& keys = index.nameKeys_[language];
            for (const auto& name : index.entries_[at].foldedNames[language]) {
                keys.emplace_back(name, at);
                // Each blank starts a further key with the rest of the name: "val de travers" also
                // gives "de travers" and "travers". A query can thus begin at any word and run on
                // across the following ones.
                for (auto blank = name.find(' '); blank != std::string::npos; blank = name.find(' ', blank + 1))
                    keys.emplace_back(name.substr(blank + 1), at);
            }
        }
    }
    // The binary search in search() depends on this order.
    for (auto& keys : index.nameKeys_) std::sort(keys.begin(), keys.end());
    return index;
}

std::vector<const GeoEntry*> GeoIndex::search(const GeoQuery& query) const {
    auto folded = searchForm(query.name);
    struct Hit {
        Match match;
        const GeoEntry* entry;
        const std::string* name;
    };
    std::vector<Hit> hits;
    // An empty text is a prefix of every key and would return the whole index, so it finds nothing
    // instead. The language check guards the array access below.
    if (folded.empty() || query.language >= nameKeys_.size()) return {};
    const auto& keys = nameKeys_[query.language];
    std::vector<std::size_t> candidates;
    // In sorted order, all keys with a common prefix stand together, starting at the first key not
    // less than it. For "ba" in "bad ragaz", "basel", "ragaz" the loop takes the first two and
    // stops at the third.
    for (auto key = std::lower_bound(keys.begin(), keys.end(), folded,
                                     [](const auto&key, const std::string&text) { return key.first < text; });
         key != keys.end() && std::string_view(key->first).starts_with(folded); ++key)
        candidates.push_back(key->second);
    // An entry is reached once for each of its keys that matches, and unique() drops only
    // neighbours, hence the sort: 3, 1, 3 becomes 1, 3.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (auto at : candidates) {
        const auto& entry = entries_[at];
        if (!query.types.empty() &&
            std::find(query.types.begin(), query.types.end(), entry.typeRank) == query.types.end()) {
            continue;
        }
        // Smaller Match values are better and `none` has to compare as the largest, or no name
        // could replace this start value. On a tie the earlier name stays. `name` is null only
        // while nothing matched, and such hits are not kept, so the sort below can dereference it.
        Hit best{Match::none, &entry, nullptr};
        for (const auto& name : entry.foldedNames[query.language]) {
            auto match = matchName(name, folded);
            if (match < best.match) best = {match, &entry, &name};
        }
        if (best.match != Match::none) hits.push_back(best);
    }
    // Names are compared in their folded form, using the one that matched best in the query's
    // language. The id decides last and is unique, so equal names still come out in a fixed order.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.match != b.match) return a.match < b.match;
        if (a.entry->typeRank != b.entry->typeRank) return a.entry->typeRank < b.entry->typeRank;
        if (*a.name != *b.name) return *a.name < *b.name;
        return a.entry->id < b.entry->id;
    });
    std::vector<const GeoEntry*> results;
    results.reserve(hits.size());
    for (const auto& hit : hits) results.push_back(hit.entry);
    return results;
}

const GeoEntry* GeoIndex::find(const std::string& id) const {
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &entries_[found->second];
}

}  // namespace listingservice
