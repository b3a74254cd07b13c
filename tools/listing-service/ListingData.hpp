#pragma once
// The listings the service answers from, loaded once from "listings.tsv.gz" of
// the data folder (or "listings-small.tsv.gz", every tenth of them): one line per listing, "id TAB index TAB hit TAB
// entry". Only the small index is parsed at start; the hit (the entry as the standard search template projects it) and
// the entry stay pre-serialised JSON, so answers only join texts. Absolute addresses in the texts start with
// `rootPlaceholder`, which answers replace with the address of the host the client asked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace listingservice {

inline constexpr std::string_view rootPlaceholder = "{root}";

/// Which listings to load: all, or every tenth (tests that do not need them all start faster).
enum class ListingDataSet { full, small };

/// A category text as a small number: the same text has the same code in every data set
/// the process loads, so filters compare numbers where the texts would be compared.
using CategoryCode = std::uint16_t;
/// The code of `text`, handed out on its first sight (safe from any thread); none once
/// every code is taken (such texts are then compared as texts).
std::optional<CategoryCode> internCategory(std::string_view text);
/// The code `text` was given, without giving one; none for a text no listing names.
std::optional<CategoryCode> categoryCode(std::string_view text);

/// What filters and sorts read of a listing.
struct ListingIndex {
    std::string offerType;
    std::vector<std::string> categories;
    std::string objectCategory;
    std::string tier;
    std::int64_t createdAt = 0;
    std::string place, zip;
    std::optional<std::string> district;
    std::optional<double> latitude, longitude;
    std::optional<double> monthlyRent, purchasePrice;
    /// "yyyy-MM-dd".
    std::optional<std::string> availableFrom;
    /// The names of the search flags that are true.
    std::vector<std::string> flags;
    bool deleted = false;
    /// How many pictures ("…/listing/<id>/<n>.jpg", n from 1) and plans the documents name.
    int pictures = 0;
    int plans = 0;
    /// The agency whose logo the documents name ("agency-007"); none for a private lister.
    std::optional<std::string> lister;
    /// numberOfRooms, livingSpace, yearBuilt, floor … as far as the listing has them.
    std::map<std::string, double, std::less<>> numbers;
};

/// What a search reads of every listing first, packed so that a scan of all listings
/// touches a few cache lines each: enough to pass over most listings; a listing it
/// leaves open is judged by its whole index.
struct ListingSearchRow {
    /// The offer type's text as a number.
    enum class Offer : std::uint8_t { other, rent, buy };
    static constexpr std::size_t categoryCapacity = 6;

    double latitude = 0, longitude = 0;
    double monthlyRent = 0, purchasePrice = 0;
    bool hasPosition = false, hasMonthlyRent = false, hasPurchasePrice = false;
    bool deleted = false;
    Offer offer = Offer::other;
    /// True when every category has its code here (at most `categoryCapacity`).
    bool categoriesComplete = false;
    std::uint8_t categoryCount = 0;
    std::array<CategoryCode, categoryCapacity> categoryCodes{};

    static Offer offerOf(std::string_view text) {
        return text == "RENT" ? Offer::rent : text == "BUY" ? Offer::buy : Offer::other;
    }
};

/// The texts are views into the data set's one decompressed buffer.
struct ListingRecord {
    std::string_view id;
    ListingIndex index;
    std::string_view hit;
    std::string_view entry;
};

class ListingData {
public:
    ListingData(ListingData&&) = default;
    ListingData& operator=(ListingData&&) = default;

    /// Loads the data set; an error message on failure.
    static std::optional<ListingData> load(const std::string& dataDirectory, ListingDataSet dataSet,
                                           std::string& error);

    const ListingRecord* find(std::string_view id) const;
    const std::vector<ListingRecord>& records() const { return records_; }
    /// One row per record, in the same order, built once at load and read-only after.
    const std::vector<ListingSearchRow>& searchRows() const { return searchRows_; }
    std::size_t size() const { return records_.size(); }
    /// Whether a listing names the logo of this agency.
    bool hasLogo(std::string_view agency) const { return logos_.find(agency) != logos_.end(); }

private:
    ListingData() = default;

    /// Owns every text of the records; moving the data keeps its storage in place.
    std::unique_ptr<std::string> text_;
    std::vector<ListingRecord> records_;
    std::vector<ListingSearchRow> searchRows_;
    std::map<std::string_view, std::size_t, std::less<>> byId_;
    std::set<std::string, std::less<>> logos_;
};

/// `text` with every `rootPlaceholder` replaced by `root` ("http://127.0.0.1:8080").
std::string withRoot(std::string_view text, std::string_view root);

}  // namespace listingservice
