#pragma once
// The listings the service answers from, loaded once from "listings.tsv.gz" of
// the data folder (or "listings-small.tsv.gz", every tenth of them): one line per listing, "id TAB index TAB hit TAB
// entry". Only the small index is parsed at start; the hit (the entry as the standard search template projects it) and
// the entry stay pre-serialised JSON, so answers only join texts. The file is read line by line and only the ids and
// entries are kept whole: a hit repeats stretches of its entry, so it is kept as pieces of the entry and a few bytes of
// its own, which holds the service near half the decompressed data. Absolute addresses in the texts start with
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
#include <utility>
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

/// A listing's few measured values by name, kept in a row: a search looks through
/// three or four of them, and thousands of listings hold no tree nodes each.
class ListingNumbers {
public:
    using value_type = std::pair<std::string_view, double>;
    using const_iterator = std::vector<value_type>::const_iterator;

    const_iterator find(std::string_view name) const {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->first == name) return it;
        return items_.end();
    }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    /// `name` must outlive the index (the loader passes its constant names); a name given twice keeps its first value.
    void emplace(std::string_view name, double value) {
        if (find(name) == items_.end()) items_.emplace_back(name, value);
    }
    void shrink_to_fit() { items_.shrink_to_fit(); }

private:
    std::vector<value_type> items_;
};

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
    ListingNumbers numbers;
};

/// What a search reads of every listing, as columns built once at load and read-only
/// after: a scan reads the heads through, and another column only for the listings still
/// in. Enough to judge a listing on its offer type, categories, position, rent and price
/// and to order it, without touching its index; what the columns cannot tell (areas by id,
/// flags, availability, other numbers) is judged on the whole index.
struct ListingSearchColumns {
    /// The offer type's text as a number.
    enum class Offer : std::uint8_t { other, rent, buy };
    /// Bits of `Head::marks`.
    static constexpr std::uint8_t deleted = 1, hasPosition = 2, hasMonthlyRent = 4, hasPurchasePrice = 8,
                                  hasRooms = 16,
                                  /// Every category of the listing has its bit in `Head::categories`.
                                  categoriesComplete = 32;
    /// Category codes below this have a bit of their own.
    static constexpr std::size_t categoryBits = 64;

    struct Head {
        /// Bit c set for category code c.
        std::uint64_t categories = 0;
        Offer offer = Offer::other;
        std::uint8_t marks = 0;
        /// PREMIUM 3, TOP 2, BASIC 1, any other tier 0.
        std::uint8_t tierRank = 0;
    };

    std::vector<Head> heads;
    /// Latitude and longitude; zero where the listing has no position.
    std::vector<std::pair<double, double>> positions;
    /// Zero where the listing has no such value (see the marks).
    std::vector<double> monthlyRents, purchasePrices, rooms;
    std::vector<std::int64_t> createdAt;

    static Offer offerOf(std::string_view text) {
        return text == "RENT" ? Offer::rent : text == "BUY" ? Offer::buy : Offer::other;
    }
    static std::uint8_t tierRankOf(std::string_view tier) {
        return tier == "PREMIUM" ? 3 : tier == "TOP" ? 2 : tier == "BASIC" ? 1 : 0;
    }
};

/// A stretch of a hit: bytes of its listing's entry, or of the data set's own hit texts.
struct HitPiece {
    static constexpr std::uint32_t ownText = 0x80000000u;
    /// Set when the piece holds a `rootPlaceholder`, so an answer looks for one only there.
    static constexpr std::uint32_t holdsRoot = 0x40000000u;
    static constexpr std::uint32_t lengthMask = holdsRoot - 1;
    std::uint32_t offset = 0;
    /// The length, with `ownText` set for bytes of the hit texts and `holdsRoot` as above.
    std::uint32_t size = 0;
};

/// The texts are views into the data set's storage, which lives as long as the data.
struct ListingRecord {
    std::string_view id;
    ListingIndex index;
    std::string_view entry;
    /// The hit: `hitPieceCount` pieces from `firstHitPiece` (see ListingData::appendHit).
    std::uint32_t firstHitPiece = 0, hitPieceCount = 0;
    /// The hit's length and how many `rootPlaceholder`s it holds.
    std::size_t hitSize = 0, hitRoots = 0;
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
    /// One entry per record in each column, in the records' order.
    const ListingSearchColumns& searchColumns() const { return searchColumns_; }
    std::size_t size() const { return records_.size(); }
    /// The record's hit as the file has it, its placeholders unreplaced.
    std::string hit(const ListingRecord& record) const;
    /// Appends the record's hit with every `rootPlaceholder` replaced by `root`.
    void appendHit(std::string& out, const ListingRecord& record, std::string_view root) const;
    /// The length `appendHit` adds for this root.
    static std::size_t hitSize(const ListingRecord& record, std::string_view root) {
        return record.hitSize + record.hitRoots * root.size() - record.hitRoots * rootPlaceholder.size();
    }
    /// Whether a listing names the logo of this agency.
    bool hasLogo(std::string_view agency) const { return logos_.find(agency) != logos_.end(); }

private:
    ListingData() = default;

    /// Owns the records' ids and entries; moving the data keeps its storage in place.
    std::unique_ptr<std::string> text_;
    /// The bytes of the hits that are not stretches of their entries.
    std::string hitTexts_;
    std::vector<HitPiece> hitPieces_;
    std::vector<ListingRecord> records_;
    ListingSearchColumns searchColumns_;
    /// Record indexes sorted by id.
    std::vector<std::uint32_t> byId_;
    std::set<std::string, std::less<>> logos_;
};

/// `text` with every `rootPlaceholder` replaced by `root` ("http://127.0.0.1:8080").
std::string withRoot(std::string_view text, std::string_view root);
/// The length of `withRoot(text, root)`.
std::size_t rootedSize(std::string_view text, std::string_view root);
/// Appends `withRoot(text, root)` to `out`.
void appendWithRoot(std::string& out, std::string_view text, std::string_view root);

}  // namespace listingservice
