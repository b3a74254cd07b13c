/*
 * Reads a gzipped table of listings into one in-memory data set, then answers look-ups by id and
 * rebuilds each listing's hit text on demand. Loading pulls lines from a block reader, parses the
 * index column, cuts the hit into pieces of its entry, and adds one row to the search columns per
 * record. Ids and entries go into one shared text, and the records get views of it only after the
 * last line, because the text may move while it grows. Category codes live in a table shared by
 * the whole process behind a reader-writer lock. Rebuilding a hit walks its pieces in order and
 * puts the caller's root in place of the placeholders.
 */
#include "tools/listing-service/ListingData.hpp"

#include <zlib.h>

#include <simdjson.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace listingservice {

namespace {

// The transparent tag, together with std::equal_to<>, lets the category table be searched with a
// string_view without building a std::string per look-up.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The decompressed size the gzip trailer announces (modulo 4 GiB); 0 when unreadable.
std::size_t announcedSize(const std::string& path) {
    std::size_t size = 0;
    if (std::FILE* raw = std::fopen(path.c_str(), "rb")) {
        unsigned char trailer[4] = {};
        if (std::fseek(raw, -4, SEEK_END) == 0 && std::fread(trailer, 1, 4, raw) == 4) {
            // The trailer stores the size lowest byte first: 00 00 10 00 reads as 0x00100000, or 1
            // MiB. The result only sizes a reservation, so a wrong value costs memory or
            // reallocations, not correctness.
            size = trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) | (std::size_t{trailer[3]} << 24);
        }
        std::fclose(raw);
    }
    return size;
}

// A gzip file's lines, decompressed a block at a time: the file is never held whole.
class GzipLines {
public:
    // Takes ownership of the handle, which is closed on destruction. zlib accepts a new buffer
    // size only before the first read, so it is set here.
    explicit GzipLines(gzFile file) : file_(file, &gzclose) { gzbuffer(file, 1 << 17); }

    // The next line without its newline, valid until the next call; none at the end or on a
    // fault (then `error` says what).
    std::optional<std::string_view> next(std::string& error) {
        for (;;) {
            // The bytes read but not yet handed out. The returned lines are views into the same
            // buffer, which is why the next call may overwrite them.
            std::string_view pending(buffer_.data() + begin_, end_ - begin_);
            if (auto newline = pending.find('\n'); newline != std::string_view::npos) {
                begin_ += newline + 1;
                return pending.substr(0, newline);
            }
            // A last line without a newline is handed out once; moving begin_ up to end_ makes the
            // following call find nothing pending and report the end.
            if (finished_) {
                if (pending.empty()) return std::nullopt;
                begin_ = end_;
                return pending;
            }
            // Keep the started line at the front; a line longer than the block widens it.
            std::memmove(buffer_.data(), buffer_.data() + begin_, pending.size());
            end_ = pending.size();
            begin_ = 0;
            // A full buffer must grow before the read: with no room left, gzread would be asked
            // for zero bytes, return 0 and be taken for the end of the file. The first widening
            // goes from 256 KiB to 512 KiB.
            if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
            int read = gzread(file_.get(), buffer_.data() + end_, static_cast<unsigned>(buffer_.size() - end_));
            // A file cut short ends its reads as if complete; only its error state tells.
            int code = Z_OK;
            const char* fault = gzerror(file_.get(), &code);
            if (read < 0 || (code != Z_OK && code != Z_STREAM_END)) {
                // The end of the file and a fault both return none, so the caller has to look at
                // `error` after its loop.
                error = std::string("not a sound gzip file: ") + fault;
                return std::nullopt;
            }
            if (read == 0) finished_ = true;
            end_ += static_cast<std::size_t>(read);
        }
    }

private:
    std::unique_ptr<gzFile_s, int (*)(gzFile)> file_;
    std::string buffer_ = std::string(std::size_t{1} << 18, '\0');
    // The unread bytes are those from begin_ up to, but not including, end_.
    std::size_t begin_ = 0, end_ = 0;
    bool finished_ = false;
};

// Splits a hit into stretches of its entry and bytes of its own, the longest stretch
// first at each place, as a compressor with the entry as its dictionary would. Only
// stretches of `minimumStretch` bytes or more are taken (shorter ones cost more as a
// piece than as bytes); a root placeholder is never split between pieces, so each
// piece takes its root on its own.
class HitSplitter {
public:
    // Appends to both outputs, which are shared by all records, so the caller notes the piece
    // count before and after to know which pieces are this hit's.
    void split(std::string_view hit, std::string_view entry, std::string& ownTexts, std::vector<HitPiece>& pieces) {
        const std::size_t first = pieces.size();
        cut(hit, entry, ownTexts, pieces);
        // Marking waits until cutting is done, because a piece of own bytes grows one byte at a
        // time and holds a whole placeholder only once it is complete.
        for (std::size_t i = first; i < pieces.size(); ++i) {
            auto& piece = pieces[i];
            const std::string_view text = (piece.size & HitPiece::ownText) ? std::string_view(ownTexts) : entry;
            if (text.substr(piece.offset, piece.size & HitPiece::lengthMask).find(rootPlaceholder) !=
                std::string_view::npos)
                piece.size |= HitPiece::holdsRoot;
        }
    }

private:
    void cut(std::string_view hit, std::string_view entry, std::string& ownTexts, std::vector<HitPiece>& pieces) {
        const std::size_t first = pieces.size();
        index(entry);
        // Flags every byte of a placeholder except its opening brace. In "ab{root}" positions 3 to
        // 7 are flagged and 2 is not, so a piece may begin at the brace but nowhere further
        // inside.
        placeholderInside_.assign(hit.size(), 0);
        for (auto at = hit.find(rootPlaceholder); at != std::string_view::npos;
             at = hit.find(rootPlaceholder, at + 1)) {
            for (std::size_t k = at + 1; k < at + rootPlaceholder.size(); ++k) placeholderInside_[k] = 1;
        }
        std::size_t at = 0;
        while (at < hit.size()) {
            std::size_t from = 0;
            auto length = placeholderInside_[at] ? 0 : longestStretch(hit, entry, at, from);
            if (length >= minimumStretch) {
                // Both values fit 32 bits and leave the two flag bits clear, because load()
                // refuses hits and entries longer than HitPiece::lengthMask.
                pieces.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(length)});
                at += length;
                continue;
            }
            // An own byte extends the last piece if that is own text ending where ownTexts ends;
            // otherwise it opens a new piece. The comparison with `first` comes first so that
            // back() is not called on an empty vector and the previous record's last piece is not
            // extended.
            if (pieces.size() == first || !(pieces.back().size & HitPiece::ownText) ||
                pieces.back().offset + (pieces.back().size & HitPiece::lengthMask) != ownTexts.size()) {
                pieces.push_back({static_cast<std::uint32_t>(ownTexts.size()), HitPiece::ownText});
            }
            ownTexts.push_back(hit[at++]);
            // Counts in the low 30 bits; the hit's checked length keeps the count from carrying
            // into the flags.
            ++pieces.back().size;
        }
    }

    // Also the number of bytes hashAt() reads. A smaller value would let index() and
    // longestStretch() hash past the end of their texts.
    static constexpr std::size_t minimumStretch = 8;
    static constexpr int hashBits = 12;
    // Bounds the work on repetitive entries, where one chain can be very long. A longer match
    // further down the chain may be missed, which costs space but still gives a correct hit.
    static constexpr int candidatesTried = 32;

    // Multiplies the eight bytes as one word and keeps the top 12 bits, a slot from 0 to 4095. The
    // copy avoids an unaligned read.
    static std::uint32_t hashAt(const char* bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        return static_cast<std::uint32_t>((word * 0x9E3779B97F4A7C15ull) >> (64 - hashBits));
    }

    // Chains of the entry's positions by the hash of the eight bytes there.
    void index(std::string_view entry) {
        // A head of -1 ends a chain, and later positions come first in it. An entry of 10 bytes
        // has positions 0, 1 and 2 indexed; the slots of earlier_ for the last seven positions
        // stay unset, but no chain leads to them.
        heads_.assign(std::size_t{1} << hashBits, -1);
        earlier_.resize(entry.size());
        for (std::size_t p = 0; p + minimumStretch <= entry.size(); ++p) {
            auto& head = heads_[hashAt(entry.data() + p)];
            earlier_[p] = head;
            head = static_cast<std::int32_t>(p);
        }
    }

    // Compares the bytes at each candidate, so a hash collision merely yields a short length that
    // cut() rejects. `from` is written only when the result is above zero, and among equal lengths
    // the first candidate tried, the latest position in the entry, wins.
    std::size_t longestStretch(std::string_view hit, std::string_view entry, std::size_t at, std::size_t& from) const {
        if (hit.size() - at < minimumStretch) return 0;
        std::size_t best = 0;
        int tried = 0;
        for (auto p = heads_[hashAt(hit.data() + at)]; p >= 0 && tried < candidatesTried; p = earlier_[p], ++tried) {
            const auto start = static_cast<std::size_t>(p);
            std::size_t length = 0;
            const auto most = std::min(hit.size() - at, entry.size() - start);
            while (length < most && hit[at + length] == entry[start + length]) ++length;
            // Never end inside a placeholder.
            while (at + length < hit.size() && length > 0 && placeholderInside_[at + length]) --length;
            if (length > best) {
                best = length;
                from = start;
            }
        }
        return best;
    }

    // Kept between hits so that their memory is reused; index() and cut() refill them for each
    // one.
    std::vector<std::int32_t> heads_, earlier_;
    std::vector<std::uint8_t> placeholderInside_;
};

// None for a key that is absent, null or not a string, as simdjson reports each of these as an
// error code. The text is copied because the parser reuses its storage for the next line.
std::optional<std::string> optionalText(simdjson::dom::object object, const char* key) {
    std::string_view text;
    if (object[key].get_string().get(text)) return std::nullopt;
    return std::string(text);
}

// Whole numbers are accepted too, so 3 gives 3.0; an absent key or another type gives none.
std::optional<double> optionalNumber(simdjson::dom::object object, const char* key) {
    auto value = object[key];
    double number = 0;
    if (value.get_double().get(number) == simdjson::SUCCESS) return number;
    std::int64_t whole = 0;
    if (value.get_int64().get(whole) == simdjson::SUCCESS) return static_cast<double>(whole);
    return std::nullopt;
}

// An absent key or a value that is no array gives an empty list, and elements that are not strings
// are skipped.
std::vector<std::string> texts(simdjson::dom::object object, const char* key) {
    std::vector<std::string> out;
    simdjson::dom::array array;
    if (object[key].get_array().get(array)) return out;
    for (auto element : array) {
        std::string_view text;
        if (!element.get_string().get(text)) out.emplace_back(text);
    }
    return out;
}

// A text's code is the number of texts known before it, so entries must not be removed: the next
// code would repeat one already given.
struct CategoryTable {
    std::shared_mutex mutex;
    std::unordered_map<std::string, CategoryCode, TextHash, std::equal_to<>> codes;
};

// The table is created on first use, which the language makes thread-safe, and is not destroyed at
// exit, so code running late in shutdown can still use it.
CategoryTable& categoryTable() {
    static auto* table = new CategoryTable();
    return *table;
}

// The index of one line, or an error message naming what is missing. simdjson
// keeps the start fast: only these small objects are parsed, a few thousand of them.
std::string readIndex(simdjson::dom::parser& parser, std::string_view text, ListingIndex& index) {
    simdjson::dom::object object;
    // The last argument lets simdjson copy the text where needed, since it reads some padding past
    // the end that a view into the line buffer does not promise.
    if (parser.parse(text.data(), text.size(), true).get_object().get(object)) {
        return "the index is not a JSON object";
    }
    auto offerType = optionalText(object, "offerType");
    auto place = optionalText(object, "place");
    auto zip = optionalText(object, "zip");
    auto tier = optionalText(object, "tier");
    std::int64_t createdAt = 0;
    simdjson::dom::array categories;
    // Each get() returns an error code that is non-zero on failure, so a missing key and a wrong
    // type both end here. Everything read further down is optional and falls back to none, zero,
    // false or empty.
    if (!offerType || !place || !zip || !tier || object["categories"].get_array().get(categories) ||
        object["createdAt"].get_int64().get(createdAt)) {
        return "the index lacks offerType, place, zip, tier, categories or createdAt";
    }
    index.offerType = *offerType;
    index.place = *place;
    index.zip = *zip;
    index.tier = *tier;
    index.createdAt = createdAt;
    index.categories = texts(object, "categories");
    index.objectCategory = optionalText(object, "objectCategory").value_or("");
    index.district = optionalText(object, "district");
    index.latitude = optionalNumber(object, "lat");
    index.longitude = optionalNumber(object, "lon");
    index.monthlyRent = optionalNumber(object, "monthlyRent");
    index.purchasePrice = optionalNumber(object, "purchasePrice");
    index.availableFrom = optionalText(object, "availableFrom");
    index.flags = texts(object, "flags");
    bool deleted = false;
    if (!object["deleted"].get_bool().get(deleted)) index.deleted = deleted;
    index.pictures = static_cast<int>(optionalNumber(object, "pictures").value_or(0));
    index.plans = static_cast<int>(optionalNumber(object, "plans").value_or(0));
    index.lister = optionalText(object, "lister");
    // The names are string literals, so the views ListingNumbers keeps of them stay valid. Their
    // order is also the order in which find() walks them.
    for (const char* key : {"numberOfRooms", "livingSpace", "yearBuilt", "numberOfApartments", "cubage", "lotSize",
                            "totalFloorSpace", "singleFloorSpace", "floor"}) {
        if (auto value = optionalNumber(object, key)) index.numbers.emplace(key, *value);
    }
    index.numbers.shrink_to_fit();
    return {};
}

// Adds exactly one element to every column, with zero standing in for a missing value, so position
// i means the same listing in each column and in the records.
void appendSearchColumns(const ListingIndex& index, ListingSearchColumns& columns) {
    using Columns = ListingSearchColumns;
    Columns::Head head;
    head.offer = Columns::offerOf(index.offerType);
    head.tierRank = Columns::tierRankOf(index.tier);
    if (index.deleted) head.marks |= Columns::deleted;
    // Assumed complete until a category has no code or a code of 64 or more. Code 3 sets bit 3
    // (value 8); code 70 clears the mark and stops, so a missing bit rules a category out only
    // while the mark is set.
    head.marks |= Columns::categoriesComplete;
    for (const auto& category : index.categories) {
        auto code = internCategory(category);
        if (!code || *code >= Columns::categoryBits) {
            head.marks &= ~Columns::categoriesComplete;
            break;
        }
        head.categories |= std::uint64_t{1} << *code;
    }
    // Half a position counts as none: a latitude without a longitude leaves the mark clear and
    // stores zeros.
    const bool hasPosition = index.latitude && index.longitude;
    if (hasPosition) head.marks |= Columns::hasPosition;
    columns.positions.emplace_back(hasPosition ? *index.latitude : 0, hasPosition ? *index.longitude : 0);
    if (index.monthlyRent) head.marks |= Columns::hasMonthlyRent;
    columns.monthlyRents.push_back(index.monthlyRent.value_or(0));
    if (index.purchasePrice) head.marks |= Columns::hasPurchasePrice;
    columns.purchasePrices.push_back(index.purchasePrice.value_or(0));
    const auto rooms = index.numbers.find("numberOfRooms");
    if (rooms != index.numbers.end()) head.marks |= Columns::hasRooms;
    columns.rooms.push_back(rooms != index.numbers.end() ? rooms->second : 0);
    columns.createdAt.push_back(index.createdAt);
    columns.heads.push_back(head);
}

}  // namespace

std::optional<CategoryCode> internCategory(std::string_view text) {
    auto& table = categoryTable();
    {
        // Most look-ups can end under the shared lock, which lets readers run side by side.
        std::shared_lock lock(table.mutex);
        if (auto found = table.codes.find(text); found != table.codes.end()) return found->second;
    }
    std::unique_lock lock(table.mutex);
    // Looked up again because another thread may have added the text between the two locks;
    // without this, the new code returned would differ from the one stored.
    if (auto found = table.codes.find(text); found != table.codes.end()) return found->second;
    // Codes run from 0 to 65534; once 65535 texts are stored, a new one gets none.
    if (table.codes.size() >= std::numeric_limits<CategoryCode>::max()) return std::nullopt;
    const auto code = static_cast<CategoryCode>(table.codes.size());
    table.codes.emplace(std::string(text), code);
    return code;
}

// Takes only the shared lock and adds nothing. None also comes back for a text that
// internCategory() refused because the table was full.
std::optional<CategoryCode> categoryCode(std::string_view text) {
    auto& table = categoryTable();
    std::shared_lock lock(table.mutex);
    if (auto found = table.codes.find(text); found != table.codes.end()) return found->second;
    return std::nullopt;
}

std::optional<ListingData> ListingData::load(const std::string& dataDirectory, ListingDataSet dataSet,
                                             std::string& error) {
    // The small set is a file of its own, so tests decompress a tenth of the bytes.
    auto path = dataDirectory + (dataSet == ListingDataSet::small ? "/listings-small.tsv.gz" : "/listings.tsv.gz");
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // Owns the handle from here on, so each early return below closes the file.
    GzipLines lines(file);

    ListingData data;
    data.text_ = std::make_unique<std::string>();
    // Room for the whole file, of which the ids and entries fill about half: the pages
    // never written are never taken, and the texts are not moved as they grow.
    data.text_->reserve(announcedSize(path));
    // Where each record's id and entry are in the text, made views once it is complete.
    struct Spans {
        // Offsets rather than views, because appending can still move the text when the announced
        // size was 0 or too small.
        std::size_t id, idSize, entry, entrySize;
    };
    std::vector<Spans> spans;
    std::size_t lineNumber = 0;
    simdjson::dom::parser parser;
    HitSplitter splitter;
    std::string readError;
    while (auto next = lines.next(readError)) {
        std::string_view line = *next;
        // Counted before empty lines are skipped, so the messages name the line as the file has
        // it.
        ++lineNumber;
        if (line.empty()) continue;

        // Cuts at the first three tabs; the fourth column takes the rest of the line, further tabs
        // included.
        std::string_view columns[4];
        for (std::size_t column = 0; column < 4; ++column) {
            auto tab = column < 3 ? line.find('\t') : std::string_view::npos;
            if (column < 3 && tab == std::string_view::npos) {
                error = path + " line " + std::to_string(lineNumber) + " has fewer than four columns";
                return std::nullopt;
            }
            columns[column] = line.substr(0, tab);
            if (column < 3) line.remove_prefix(tab + 1);
        }
        ListingRecord record;
        if (auto fault = readIndex(parser, columns[1], record.index); !fault.empty()) {
            error = path + " line " + std::to_string(lineNumber) + ": " + fault;
            return std::nullopt;
        }
        const auto& hit = columns[2];
        const auto& entry = columns[3];
        // A piece keeps its length in 30 bits, so the limit is 1,073,741,823 bytes; anything
        // longer would spill into the flag bits.
        if (hit.size() > HitPiece::lengthMask || entry.size() > HitPiece::lengthMask) {
            error = path + " line " + std::to_string(lineNumber) + " is too long";
            return std::nullopt;
        }
        record.firstHitPiece = static_cast<std::uint32_t>(data.hitPieces_.size());
        splitter.split(hit, entry, data.hitTexts_, data.hitPieces_);
        record.hitPieceCount = static_cast<std::uint32_t>(data.hitPieces_.size() - record.firstHitPiece);
        record.hitSize = hit.size();
        for (auto at = hit.find(rootPlaceholder); at != std::string_view::npos; at = hit.find(rootPlaceholder, at + 1))
            ++record.hitRoots;
        // Taken before the two appends. With 100 bytes stored, an id of 8 and an entry of 500, the
        // id starts at 100, the entry at 108 and the next record at 608.
        spans.push_back({data.text_->size(), columns[0].size(), data.text_->size() + columns[0].size(), entry.size()});
        data.text_->append(columns[0]);
        data.text_->append(entry);
        if (record.index.lister) data.logos_.insert(*record.index.lister);
        // Must run once for each record kept, and before the move below empties the index.
        appendSearchColumns(record.index, data.searchColumns_);
        data.records_.push_back(std::move(record));
    }
    // The loop ends alike at the end of the file and on a fault; without this check a truncated
    // file would load as a shorter data set.
    if (!readError.empty()) {
        error = path + " is " + readError;
        return std::nullopt;
    }
    if (data.records_.empty()) {
        error = path + " holds no listing";
        return std::nullopt;
    }
    // The text no longer grows from here on, so views into it stay valid.
    const std::string_view text = *data.text_;
    data.byId_.reserve(data.records_.size());
    for (std::size_t i = 0; i < data.records_.size(); ++i) {
        auto& record = data.records_[i];
        record.id = text.substr(spans[i].id, spans[i].idSize);
        record.entry = text.substr(spans[i].entry, spans[i].entrySize);
        data.byId_.push_back(static_cast<std::uint32_t>(i));
    }
    const auto& records = data.records_;
    // Only the indexes are sorted. The records stay in file order, which keeps them in step with
    // the search columns.
    std::sort(data.byId_.begin(), data.byId_.end(),
              [&records](std::uint32_t a, std::uint32_t b) { return records[a].id < records[b].id; });
    // Sorting has put equal ids side by side, so comparing neighbours finds every duplicate.
    for (std::size_t i = 1; i < data.byId_.size(); ++i) {
        if (records[data.byId_[i - 1]].id == records[data.byId_[i]].id) {
            error = path + " names listing " + std::string(records[data.byId_[i]].id) + " twice";
            return std::nullopt;
        }
    }
    // The shared text is left out here: shrinking it could move its bytes and leave the records'
    // id and entry views dangling.
    data.hitTexts_.shrink_to_fit();
    data.hitPieces_.shrink_to_fit();
    data.records_.shrink_to_fit();
    auto& columns = data.searchColumns_;
    for (auto* column : {&columns.monthlyRents, &columns.purchasePrices, &columns.rooms}) column->shrink_to_fit();
    columns.heads.shrink_to_fit();
    columns.positions.shrink_to_fit();
    columns.createdAt.shrink_to_fit();
    return data;
}

// Replacing the placeholder by itself gives back the hit exactly as the file had it.
std::string ListingData::hit(const ListingRecord& record) const {
    std::string out;
    out.reserve(record.hitSize);
    appendHit(out, record, rootPlaceholder);
    return out;
}

// The record must come from this data set, since its piece numbers and own-text offsets mean
// nothing in another.
void ListingData::appendHit(std::string& out, const ListingRecord& record, std::string_view root) const {
    for (std::uint32_t i = 0; i < record.hitPieceCount; ++i) {
        const auto& piece = hitPieces_[record.firstHitPiece + i];
        const std::string_view text = (piece.size & HitPiece::ownText) ? std::string_view(hitTexts_) : record.entry;
        const auto bytes = text.substr(piece.offset, piece.size & HitPiece::lengthMask);
        // Searching piece by piece is enough because the splitter keeps each placeholder within
        // one piece; unmarked pieces are copied without a search.
        if (piece.size & HitPiece::holdsRoot)
            appendWithRoot(out, bytes, root);
        else
            out.append(bytes);
    }
}

const ListingRecord* ListingData::find(std::string_view id) const {
    auto found = std::lower_bound(byId_.begin(), byId_.end(), id, [this](std::uint32_t at, std::string_view wanted) {
        return records_[at].id < wanted;
    });
    // lower_bound stops at the first id not below the wanted one, which may be a larger id, hence
    // the comparison. The pointer refers to this data set's records and is null for an unknown id.
    return found != byId_.end() && records_[*found].id == id ? &records_[*found] : nullptr;
}

std::size_t rootedSize(std::string_view text, std::string_view root) {
    std::size_t size = text.size();
    for (auto at = text.find(rootPlaceholder); at != std::string_view::npos; at = text.find(rootPlaceholder, at + 1))
        size = size - rootPlaceholder.size() + root.size();
    return size;
}

// The search goes on behind each placeholder in the source text, so an inserted root is not
// scanned itself, even if it contained a placeholder.
void appendWithRoot(std::string& out, std::string_view text, std::string_view root) {
    for (;;) {
        auto at = text.find(rootPlaceholder);
        if (at == std::string_view::npos) break;
        out.append(text.substr(0, at));
        out.append(root);
        text.remove_prefix(at + rootPlaceholder.size());
    }
    out.append(text);
}

std::string withRoot(std::string_view text, std::string_view root) {
    std::string out;
    // Reserves a sixteenth more as an estimate, 1700 bytes for a text of 1600; the string grows by
    // itself if the roots need more.
    out.reserve(text.size() + text.size() / 16);
    appendWithRoot(out, text, root);
    return out;
}

}  // namespace listingservice
