// Decoding one page of 99 listings: simdjson's own DOM, our parse into Value,
// the whole JSONDecoder path into listing records, and nlohmann's DOM for
// comparison; the ratios to simdjson's DOM print last. Run from the release
// build: build/release/bin/JSONDecodeBenchmark
//
// Where the parse into Value goes beyond simdjson's DOM (perf of the parse and free, 99-listing
// page, about 30,000 values and 5,150 heap blocks a parse): simdjson's own two stages 30%;
// reading the tape into values, with their keys and texts, a quarter; the C allocator a
// quarter, a third of that its consolidation of the previous tree's freed small blocks at the
// parse's first large request; freeing the tree a tenth. The blocks left are those the API's
// types own: 3,700 texts and 1,000 keys longer than the 15 bytes a std::string holds inline,
// and 390 arrays (std::vector); the 4,400 objects' entries share about 37 blocks of 32 KiB.
// The tree takes about 1.4 MB (72 bytes a dictionary entry, 40 a value). Caching the large
// blocks per thread skipped the consolidation but reused freed blocks in scattered order and
// measured slower; taking a tree apart so that each block is given back in one atomic step
// cost more instructions than the atomic steps it saved, and measured no faster.

#include "bench/JSONBaselines.hpp"
#include "bench/RatioReporter.hpp"
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"

using namespace foundation;

namespace page {

// A model of the listing document as the data library reads it.

enum class Tier { premium, top, basic, standard };
enum class OfferType { buy, rent };

std::string_view tierText(Tier t) {
    constexpr std::string_view texts[] = {"PREMIUM", "TOP", "BASIC", "STANDARD"};
    return texts[static_cast<int>(t)];
}
std::optional<Tier> tierFrom(std::string_view s) {
    for (int i = 0; i < 4; ++i)
        if (tierText(static_cast<Tier>(i)) == s) return static_cast<Tier>(i);
    return std::nullopt;
}
std::string_view offerText(OfferType t) { return t == OfferType::buy ? "BUY" : "RENT"; }
std::optional<OfferType> offerFrom(std::string_view s) {
    if (s == "BUY") return OfferType::buy;
    if (s == "RENT") return OfferType::rent;
    return std::nullopt;
}

}  // namespace page

template <>
struct foundation::CodingTraits<page::Tier> : RawValueCodingTraits<page::Tier, page::tierText, page::tierFrom> {};
template <>
struct foundation::CodingTraits<page::OfferType>
    : RawValueCodingTraits<page::OfferType, page::offerText, page::offerFrom> {};

namespace page {

using OptBool = std::optional<bool>;
using OptInt = std::optional<std::int64_t>;
using OptDouble = std::optional<double>;
using OptText = std::optional<std::string>;

struct GeoCoordinates {
    double latitude = 0, longitude = 0;
    static constexpr auto codingFields() {
        return std::tuple{field("latitude", &GeoCoordinates::latitude), field("longitude", &GeoCoordinates::longitude)};
    }
};

struct Address {
    std::string country, locality;
    OptText postalCode, street;
    std::optional<GeoCoordinates> geoCoordinates;
    static constexpr auto codingFields() {
        return std::tuple{field("country", &Address::country), field("locality", &Address::locality),
                          field("postalCode", &Address::postalCode), field("street", &Address::street),
                          field("geoCoordinates", &Address::geoCoordinates)};
    }
};

struct Characteristics {
    OptBool arePetsAllowed, hasBalcony, hasGardenShed, hasCellar, hasAttic, hasStoreRoom, hasDishwasher, hasSteamer,
        hasWashingMachine, hasTumbleDryer, hasCableTv, hasFireplace, hasNiceView, hasLakeView, hasMountainView,
        onHillsideSouth, isSmokingAllowed, isWheelchairAccessible, isQuiet, isChildFriendly, hasPlayground, hasParking,
        hasGarage, hasDoubleGarage, hasGarageUnderground, hasChargingStation, hasElevator, hasSwimmingPool,
        hasBuildingLawRestrictions, hasConnectedBuildingLand, isNewBuilding, isRefurbished, isPartiallyRefurbished,
        isOldBuilding, isMinergieGeneral, hasTiledStove, isCornerHouse, isMiddleHouse, hasFlatSharingCommunity,
        isGroundFloorRaised, hasPowerSupply, hasWaterSupply, hasGasSupply, hasSewageSupply, hasRamp, hasLiftingPlatform,
        isUnderRoof;
    OptInt cubage;
    OptDouble ceilingHeight;
    OptInt floor;
    OptDouble livingSpace;
    OptInt numberOfFloors;
    OptDouble numberOfRooms;
    OptInt yearBuilt;
    OptDouble totalFloorSpace, singleFloorSpace, lotSize, buildingFloorSize, craneCapacity, elevatorCapacity, floorLoad;
    OptText grossPremium;
    OptDouble hallHeight;
    OptInt numberOfApartments, numberOfBathrooms, numberOfParcels, numberOfShowers, numberOfToilets,
        numberOfToiletsGuest, yearLastRenovated, distancePublicTransport, distanceShop, distanceKindergarten,
        distancePrimarySchool, distanceHighSchool, distanceMotorway;
    OptDouble utilizationRatio, utilizationRatioConstruction;

    using C = Characteristics;
    static constexpr auto codingFields() {
        return std::tuple{field("arePetsAllowed", &C::arePetsAllowed),
                          field("hasBalcony", &C::hasBalcony),
                          field("hasGardenShed", &C::hasGardenShed),
                          field("hasCellar", &C::hasCellar),
                          field("hasAttic", &C::hasAttic),
                          field("hasStoreRoom", &C::hasStoreRoom),
                          field("hasDishwasher", &C::hasDishwasher),
                          field("hasSteamer", &C::hasSteamer),
                          field("hasWashingMachine", &C::hasWashingMachine),
                          field("hasTumbleDryer", &C::hasTumbleDryer),
                          field("hasCableTv", &C::hasCableTv),
                          field("hasFireplace", &C::hasFireplace),
                          field("hasNiceView", &C::hasNiceView),
                          field("hasLakeView", &C::hasLakeView),
                          field("hasMountainView", &C::hasMountainView),
                          field("onHillsideSouth", &C::onHillsideSouth),
                          field("isSmokingAllowed", &C::isSmokingAllowed),
                          field("isWheelchairAccessible", &C::isWheelchairAccessible),
                          field("isQuiet", &C::isQuiet),
                          field("isChildFriendly", &C::isChildFriendly),
                          field("hasPlayground", &C::hasPlayground),
                          field("hasParking", &C::hasParking),
                          field("hasGarage", &C::hasGarage),
                          field("hasDoubleGarage", &C::hasDoubleGarage),
                          field("hasGarageUnderground", &C::hasGarageUnderground),
                          field("hasChargingStation", &C::hasChargingStation),
                          field("hasElevator", &C::hasElevator),
                          field("hasSwimmingPool", &C::hasSwimmingPool),
                          field("hasBuildingLawRestrictions", &C::hasBuildingLawRestrictions),
                          field("hasConnectedBuildingLand", &C::hasConnectedBuildingLand),
                          field("isNewBuilding", &C::isNewBuilding),
                          field("isRefurbished", &C::isRefurbished),
                          field("isPartiallyRefurbished", &C::isPartiallyRefurbished),
                          field("isOldBuilding", &C::isOldBuilding),
                          field("isMinergieGeneral", &C::isMinergieGeneral),
                          field("hasTiledStove", &C::hasTiledStove),
                          field("isCornerHouse", &C::isCornerHouse),
                          field("isMiddleHouse", &C::isMiddleHouse),
                          field("hasFlatSharingCommunity", &C::hasFlatSharingCommunity),
                          field("isGroundFloorRaised", &C::isGroundFloorRaised),
                          field("hasPowerSupply", &C::hasPowerSupply),
                          field("hasWaterSupply", &C::hasWaterSupply),
                          field("hasGasSupply", &C::hasGasSupply),
                          field("hasSewageSupply", &C::hasSewageSupply),
                          field("hasRamp", &C::hasRamp),
                          field("hasLiftingPlatform", &C::hasLiftingPlatform),
                          field("isUnderRoof", &C::isUnderRoof),
                          field("cubage", &C::cubage),
                          field("ceilingHeight", &C::ceilingHeight),
                          field("floor", &C::floor),
                          field("livingSpace", &C::livingSpace),
                          field("numberOfFloors", &C::numberOfFloors),
                          field("numberOfRooms", &C::numberOfRooms),
                          field("yearBuilt", &C::yearBuilt),
                          field("totalFloorSpace", &C::totalFloorSpace),
                          field("singleFloorSpace", &C::singleFloorSpace),
                          field("lotSize", &C::lotSize),
                          field("buildingFloorSize", &C::buildingFloorSize),
                          field("craneCapacity", &C::craneCapacity),
                          field("elevatorCapacity", &C::elevatorCapacity),
                          field("floorLoad", &C::floorLoad),
                          field("grossPremium", &C::grossPremium),
                          field("hallHeight", &C::hallHeight),
                          field("numberOfApartments", &C::numberOfApartments),
                          field("numberOfBathrooms", &C::numberOfBathrooms),
                          field("numberOfParcels", &C::numberOfParcels),
                          field("numberOfShowers", &C::numberOfShowers),
                          field("numberOfToilets", &C::numberOfToilets),
                          field("numberOfToiletsGuest", &C::numberOfToiletsGuest),
                          field("yearLastRenovated", &C::yearLastRenovated),
                          field("distancePublicTransport", &C::distancePublicTransport),
                          field("distanceShop", &C::distanceShop),
                          field("distanceKindergarten", &C::distanceKindergarten),
                          field("distancePrimarySchool", &C::distancePrimarySchool),
                          field("distanceHighSchool", &C::distanceHighSchool),
                          field("distanceMotorway", &C::distanceMotorway),
                          field("utilizationRatio", &C::utilizationRatio),
                          field("utilizationRatioConstruction", &C::utilizationRatioConstruction)};
    }
};

struct ItemText {
    OptText title, situation, description;
    static constexpr auto codingFields() {
        return std::tuple{field("title", &ItemText::title), field("situation", &ItemText::situation),
                          field("description", &ItemText::description)};
    }
};

struct ItemURL {
    std::string type;
    OptText value, title;
    static constexpr auto codingFields() {
        return std::tuple{field("type", &ItemURL::type), field("value", &ItemURL::value),
                          field("title", &ItemURL::title)};
    }
};

struct Attachment {
    OptText title;
    std::string url;
    OptText description;
    std::string type;
    static constexpr auto codingFields() {
        return std::tuple{field("title", &Attachment::title), field("url", &Attachment::url),
                          field("description", &Attachment::description), field("type", &Attachment::type)};
    }
};

struct LocalizationItem {
    std::optional<std::vector<ItemURL>> urls;
    std::optional<ItemText> text;
    std::optional<std::vector<Attachment>> attachments;
    static constexpr auto codingFields() {
        return std::tuple{field("urls", &LocalizationItem::urls), field("text", &LocalizationItem::text),
                          field("attachments", &LocalizationItem::attachments)};
    }
};

struct Localization {
    std::string primary;
    std::optional<LocalizationItem> de, en, fr, it;
    static constexpr auto codingFields() {
        return std::tuple{field("primary", &Localization::primary), field("de", &Localization::de),
                          field("en", &Localization::en), field("fr", &Localization::fr),
                          field("it", &Localization::it)};
    }
};

struct Rent {
    OptInt gross, extra, net;
    OptText area, interval;
    static constexpr auto codingFields() {
        return std::tuple{field("gross", &Rent::gross), field("extra", &Rent::extra), field("net", &Rent::net),
                          field("area", &Rent::area), field("interval", &Rent::interval)};
    }
};

struct Buy {
    OptInt extra, price;
    OptText area;
    static constexpr auto codingFields() {
        return std::tuple{field("extra", &Buy::extra), field("price", &Buy::price), field("area", &Buy::area)};
    }
};

struct Prices {
    OptText currency;
    std::optional<Rent> rent;
    std::optional<Buy> buy;
    static constexpr auto codingFields() {
        return std::tuple{field("currency", &Prices::currency), field("rent", &Prices::rent),
                          field("buy", &Prices::buy)};
    }
};

struct Person {
    OptText givenName, familyName, note, phone, mobile;
    static constexpr auto codingFields() {
        return std::tuple{field("givenName", &Person::givenName), field("familyName", &Person::familyName),
                          field("note", &Person::note), field("phone", &Person::phone),
                          field("mobile", &Person::mobile)};
    }
};

struct Contacts {
    std::optional<Person> inquiry, viewing;
    static constexpr auto codingFields() {
        return std::tuple{field("inquiry", &Contacts::inquiry), field("viewing", &Contacts::viewing)};
    }
};

struct ListerAddress {
    OptText locality, postalCode, street;
    static constexpr auto codingFields() {
        return std::tuple{field("locality", &ListerAddress::locality), field("postalCode", &ListerAddress::postalCode),
                          field("street", &ListerAddress::street)};
    }
};

struct Lister {
    std::optional<ListerAddress> address;
    std::optional<Contacts> contacts;
    OptText legalName, name, phone, mobile;
    std::optional<URL> logoUrl;
    static constexpr auto codingFields() {
        return std::tuple{field("address", &Lister::address),     field("contacts", &Lister::contacts),
                          field("legalName", &Lister::legalName), field("name", &Lister::name),
                          field("phone", &Lister::phone),         field("mobile", &Lister::mobile),
                          field("logoUrl", &Lister::logoUrl)};
    }
};

struct Meta {
    std::string createdAt, updatedAt;
    static constexpr auto codingFields() {
        return std::tuple{field("createdAt", &Meta::createdAt), field("updatedAt", &Meta::updatedAt)};
    }
};

struct ExternalIDs {
    OptText propertyReferenceId, displayPropertyReferenceID;
    static constexpr auto codingFields() {
        return std::tuple{field("propertyReferenceId", &ExternalIDs::propertyReferenceId),
                          field("displayPropertyReferenceId", &ExternalIDs::displayPropertyReferenceID)};
    }
};

struct ContactForm {
    OptText deliveryFormat, size;
    static constexpr auto codingFields() {
        return std::tuple{field("deliveryFormat", &ContactForm::deliveryFormat), field("size", &ContactForm::size)};
    }
};

struct Listing {
    std::string advId;
    Address address;
    OptText availableFrom;
    std::vector<std::string> categories;
    std::optional<Characteristics> characteristics;
    std::optional<ContactForm> contactForm;
    OptBool deleted;
    std::optional<ExternalIDs> externalIDs;
    std::optional<Meta> meta;
    std::optional<Lister> lister;
    Localization localization;
    OfferType offerType = OfferType::rent;
    Prices prices;
    OptInt updatedAt, version;
    static constexpr auto codingFields() {
        return std::tuple{field("id", &Listing::advId),
                          field("address", &Listing::address),
                          field("availableFrom", &Listing::availableFrom),
                          field("categories", &Listing::categories),
                          field("characteristics", &Listing::characteristics),
                          field("contactForm", &Listing::contactForm),
                          field("deleted", &Listing::deleted),
                          field("externalIds", &Listing::externalIDs),
                          field("meta", &Listing::meta),
                          field("lister", &Listing::lister),
                          field("localization", &Listing::localization),
                          field("offerType", &Listing::offerType),
                          field("prices", &Listing::prices),
                          field("updatedAt", &Listing::updatedAt),
                          field("version", &Listing::version)};
    }
};

struct ListingType {
    Tier type = Tier::basic;
    static constexpr auto codingFields() { return std::tuple{field("type", &ListingType::type)}; }
};

struct ListerBranding {
    bool isQualityPartner = false;
    static constexpr auto codingFields() {
        return std::tuple{field("isQualityPartner", &ListerBranding::isQualityPartner)};
    }
};

struct Entry {
    std::string advId;
    ListingType listingType;
    Listing listing;
    bool remoteViewing = false;
    std::optional<ListerBranding> listerBranding;
    static constexpr auto codingFields() {
        return std::tuple{field("id", &Entry::advId), field("listingType", &Entry::listingType),
                          field("listing", &Entry::listing), field("remoteViewing", &Entry::remoteViewing),
                          field("listerBranding", &Entry::listerBranding)};
    }
};

struct ListingsResponse {
    std::vector<Entry> listings;
    static constexpr auto codingFields() { return std::tuple{field("listings", &ListingsResponse::listings)}; }
};

}  // namespace page

namespace {

const Data& fixture() {
    static const Data* data = [] {
        auto read = Data::contentsOfFile(QUELMO_BENCH_FIXTURES "/listings-page-99.json");
        if (!read) {
            std::fprintf(stderr, "cannot read the fixture: %s\n", read.error()->localizedDescription().c_str());
            std::exit(1);
        }
        return new Data(std::move(read).value());
    }();
    return *data;
}

void BM_SimdjsonDOM(benchmark::State& state) { quelmo::bench::measureSimdjsonDOM(state, fixture()); }

// The parse alone, as simdjson's side measures it; and with the tree's freeing, which its side
// has no counterpart of.
void BM_ParseIntoValue(benchmark::State& state) { quelmo::bench::measureParseIntoValue(state, fixture(), false); }

void BM_ParseIntoValueAndFree(benchmark::State& state) { quelmo::bench::measureParseIntoValue(state, fixture()); }

// The same page with one integer beyond 64 bits in a field nobody reads: simdjson refuses
// the document, and the parse takes its slower path that reads the integer as a double.
const Data& fixtureWithHugeInteger() {
    static const Data* data = [] {
        std::string text = fixture().toString();
        const std::string marker = "\"version\":";
        text.insert(text.find(marker), "\"trackingChecksum\": 123456789012345678901234567890, ");
        return new Data(text);
    }();
    return *data;
}

void BM_ParseIntoValueWithHugeInteger(benchmark::State& state) {
    quelmo::bench::measureParseIntoValue(state, fixtureWithHugeInteger(), false);
}

void BM_DecodeListingRecords(benchmark::State& state) {
    const Data& bytes = fixture();
    JSONDecoder decoder;
    std::size_t listings = 0;
    for (auto _ : state) {
        auto page = decoder.decode<page::ListingsResponse>(bytes);
        if (!page) {
            state.SkipWithError(describeCodingError(*page.error()).c_str());
            break;
        }
        listings = page->listings.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["listings"] = static_cast<double>(listings);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.count()));
}

void BM_NlohmannDOM(benchmark::State& state) {
    const Data& bytes = fixture();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(bytes.view(), nullptr, false);
        if (json.is_discarded()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.count()));
}

}  // namespace

BENCHMARK(BM_SimdjsonDOM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseIntoValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseIntoValueAndFree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseIntoValueWithHugeInteger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeListingRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NlohmannDOM)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quelmo::bench::RatioReporter reporter({
        {"Parse and free Value / simdjson DOM", {"BM_ParseIntoValueAndFree"}, {"BM_SimdjsonDOM"}},
        {"Parse into Value / simdjson DOM", {"BM_ParseIntoValue"}, {"BM_SimdjsonDOM"}},
        {"Decode into listing records / simdjson DOM", {"BM_DecodeListingRecords"}, {"BM_SimdjsonDOM"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
