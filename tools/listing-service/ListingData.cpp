#include "tools/listing-service/ListingData.hpp"

#include <zlib.h>

#include <simdjson.h>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace listingservice {

namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The whole file decompressed in one buffer, sized from the gzip trailer so it
// is filled once rather than grown and copied.
std::unique_ptr<std::string> gunzipFile(const std::string& path, std::string& error) {
    std::size_t expected = 0;
    if (std::FILE* raw = std::fopen(path.c_str(), "rb")) {
        unsigned char trailer[4] = {};
        if (std::fseek(raw, -4, SEEK_END) == 0 && std::fread(trailer, 1, 4, raw) == 4) {
            expected = trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) | (std::size_t{trailer[3]} << 24);
        }
        std::fclose(raw);
    }
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + path;
        return nullptr;
    }
    std::unique_ptr<gzFile_s, int (*)(gzFile)> closer(file, &gzclose);
    gzbuffer(file, 1 << 17);
    auto text = std::make_unique<std::string>();
    // One byte beyond the announced size, so the read that finds the end needs no more room:
    // growing the buffer there would double it and keep the doubled size for good.
    text->resize(std::max<std::size_t>(expected + 1, 1 << 16));
    std::size_t filled = 0;
    for (;;) {
        if (filled == text->size()) text->resize(text->size() * 2);
        auto room = static_cast<unsigned>(std::min<std::size_t>(text->size() - filled, 1u << 30));
        int read = gzread(file, text->data() + filled, room);
        if (read < 0) {
            int code = 0;
            error = path + " is not a sound gzip file: " + gzerror(file, &code);
            return nullptr;
        }
        if (read == 0) break;
        filled += static_cast<std::size_t>(read);
    }
    text->resize(filled);
    // A trailer that understated the size left room to spare: give it back.
    if (text->capacity() > filled + filled / 8 + (1 << 16)) text->shrink_to_fit();
    return text;
}

std::optional<std::string> optionalText(simdjson::dom::object object, const char* key) {
    std::string_view text;
    if (object[key].get_string().get(text)) return std::nullopt;
    return std::string(text);
}

std::optional<double> optionalNumber(simdjson::dom::object object, const char* key) {
    auto value = object[key];
    double number = 0;
    if (value.get_double().get(number) == simdjson::SUCCESS) return number;
    std::int64_t whole = 0;
    if (value.get_int64().get(whole) == simdjson::SUCCESS) return static_cast<double>(whole);
    return std::nullopt;
}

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

struct CategoryTable {
    std::shared_mutex mutex;
    std::unordered_map<std::string, CategoryCode, TextHash, std::equal_to<>> codes;
};

CategoryTable& categoryTable() {
    static auto* table = new CategoryTable();
    return *table;
}

// The index of one line, or an error message naming what is missing. simdjson
// keeps the start fast: only these small objects are parsed, a few thousand of them.
std::string readIndex(simdjson::dom::parser& parser, std::string_view text, ListingIndex& index) {
    simdjson::dom::object object;
    if (parser.parse(text.data(), text.size(), true).get_object().get(object)) {
        return "the index is not a JSON object";
    }
    auto offerType = optionalText(object, "offerType");
    auto place = optionalText(object, "place");
    auto zip = optionalText(object, "zip");
    auto tier = optionalText(object, "tier");
    std::int64_t createdAt = 0;
    simdjson::dom::array categories;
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
    for (const char* key : {"numberOfRooms", "livingSpace", "yearBuilt", "numberOfApartments", "cubage", "lotSize",
                            "totalFloorSpace", "singleFloorSpace", "floor"}) {
        if (auto value = optionalNumber(object, key)) index.numbers.emplace(key, *value);
    }
    return {};
}

ListingSearchRow searchRowOf(const ListingIndex& index) {
    ListingSearchRow row;
    row.hasPosition = index.latitude && index.longitude;
    if (row.hasPosition) {
        row.latitude = *index.latitude;
        row.longitude = *index.longitude;
    }
    row.hasMonthlyRent = index.monthlyRent.has_value();
    row.monthlyRent = index.monthlyRent.value_or(0);
    row.hasPurchasePrice = index.purchasePrice.has_value();
    row.purchasePrice = index.purchasePrice.value_or(0);
    row.deleted = index.deleted;
    row.offer = ListingSearchRow::offerOf(index.offerType);
    row.categoriesComplete = index.categories.size() <= ListingSearchRow::categoryCapacity;
    for (const auto& category : index.categories) {
        auto code = row.categoriesComplete ? internCategory(category) : std::nullopt;
        if (!code) {
            row.categoriesComplete = false;
            break;
        }
        row.categoryCodes[row.categoryCount++] = *code;
    }
    return row;
}

}  // namespace

std::optional<CategoryCode> internCategory(std::string_view text) {
    auto& table = categoryTable();
    {
        std::shared_lock lock(table.mutex);
        if (auto found = table.codes.find(text); found != table.codes.end()) return found->second;
    }
    std::unique_lock lock(table.mutex);
    if (auto found = table.codes.find(text); found != table.codes.end()) return found->second;
    if (table.codes.size() >= std::numeric_limits<CategoryCode>::max()) return std::nullopt;
    const auto code = static_cast<CategoryCode>(table.codes.size());
    table.codes.emplace(std::string(text), code);
    return code;
}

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
    auto text = gunzipFile(path, error);
    if (!text) return std::nullopt;

    ListingData data;
    data.text_ = std::move(text);
    std::string_view rest = *data.text_;
    data.records_.reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1);
    data.searchRows_.reserve(data.records_.capacity());
    std::size_t lineNumber = 0;
    simdjson::dom::parser parser;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++lineNumber;
        if (line.empty()) continue;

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
        record.id = columns[0];
        if (auto fault = readIndex(parser, columns[1], record.index); !fault.empty()) {
            error = path + " line " + std::to_string(lineNumber) + ": " + fault;
            return std::nullopt;
        }
        record.hit = columns[2];
        record.entry = columns[3];
        if (!data.byId_.emplace(record.id, data.records_.size()).second) {
            error = path + " names listing " + std::string(record.id) + " twice";
            return std::nullopt;
        }
        if (record.index.lister) data.logos_.insert(*record.index.lister);
        data.searchRows_.push_back(searchRowOf(record.index));
        data.records_.push_back(std::move(record));
    }
    if (data.records_.empty()) {
        error = path + " holds no listing";
        return std::nullopt;
    }
    return data;
}

const ListingRecord* ListingData::find(std::string_view id) const {
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &records_[found->second];
}

std::string withRoot(std::string_view text, std::string_view root) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (;;) {
        auto at = text.find(rootPlaceholder);
        if (at == std::string_view::npos) break;
        out.append(text.substr(0, at));
        out.append(root);
        text.remove_prefix(at + rootPlaceholder.size());
    }
    out.append(text);
    return out;
}

}  // namespace listingservice
