#pragma once
// The geo locations the service answers from, loaded once from the data
// folder, with the folded names of each language ready for searching. Each
// location keeps its document as serialised JSON, so answers only join texts.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace listingservice {

/// The four languages of the names, in the order of the documents' keys.
inline constexpr std::array<std::string_view, 4> geoLanguages{"en", "de", "fr", "it"};
/// The kinds of area, in the order suggestions of equal quality are listed.
inline constexpr std::array<std::string_view, 7> geoTypes{"place",        "canton", "cityregion", "region",
                                                          "citydistrict", "zip",    "country"};

struct GeoEntry {
    std::string id;
    std::string type;
    std::size_t typeRank = 0;
    /// Names per language as written, in the order of `geoLanguages`.
    std::array<std::vector<std::string>, 4> names;
    /// Folded names per language, in the order of `geoLanguages`.
    std::array<std::vector<std::string>, 4> foldedNames;
    /// The location's document as it is answered.
    std::string document;
};

struct GeoQuery {
    std::size_t language = 0;  // index into geoLanguages
    std::string name;
    /// Ranks (indexes into geoTypes) of the kinds asked for; empty means every kind.
    std::vector<std::size_t> types;
};

class GeoIndex {
public:
    /// Loads "geo-locations.json" of the data folder; an error message on failure.
    static std::optional<GeoIndex> load(const std::string& dataDirectory, std::string& error);

    /// The matching locations, best first: exact names, then name prefixes, then
    /// word prefixes; within each, by kind and then alphabetically.
    std::vector<const GeoEntry*> search(const GeoQuery& query) const;
    const GeoEntry* find(const std::string& id) const;
    std::size_t size() const { return entries_.size(); }

    static std::optional<std::size_t> languageIndex(std::string_view language);
    static std::optional<std::size_t> typeRank(std::string_view type);

private:
    std::vector<GeoEntry> entries_;
    std::map<std::string, std::size_t, std::less<>> byId_;
    /// Per language, every folded name and every word of one with the rest of the name
    /// ("bad ragaz" gives "bad ragaz" and "ragaz"), sorted, with the index of its entry:
    /// a name matches exactly the entries of the keys it begins, so a search looks at those only.
    std::array<std::vector<std::pair<std::string, std::size_t>>, 4> nameKeys_;
};

}  // namespace listingservice
