/*
 * Checks how listing documents are decoded: which values fail the whole document, which merely
 * leave a field empty, and which are kept as sent. Some tests decode one record straight from JSON
 * text, others change a sound listing and decode it inside a document, so that error paths run
 * from the root. The date tests also set the process-wide time zone, and one sets the locale,
 * before they decode, and hand them back at the end. The remaining tests compare category codes,
 * prices, URL escaping, localization and contact data with tables of expected results.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/ISO8601DateFormatter.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"
#include "QuelmoDAL/Classes/Helpers/ListingDocumentURL.hpp"
#include "QuelmoDAL/Tests/ListingDocumentTestSupport.hpp"

namespace {

using namespace listingdocumenttest;
using foundation::DecodingError;
using namespace quelmodal;
using DecodingKind = DecodingError::Kind;

// MARK: Characteristics

TEST(ListingCharacteristics, EveryTypeIsStrictAndTheFirstBadKeyInTableOrderIsNamed) {
    // The key is the one expected in the error path. The record is decoded on its own here, so a
    // bad floor is reported as "$.floor" without any listing prefix.
    struct Case {
        const char* json;
        const char* failingKey;  // null: decodes
    };
    // Numbers, Booleans and texts are not converted into one another: 1 and "true" are no
    // Booleans, and "3" is no number. A floor may be negative but not fractional.
    // 9223372036854775808 is one more than the largest signed 64-bit integer. The last row shows
    // that unknown keys are ignored whatever they hold, and that "HasBalcony" counts as unknown
    // because keys are case sensitive.
    const Case cases[] = {
        {R"({"floor": 2.5})", "floor"},
        {R"({"floor": -1})", nullptr},
        {R"({"hasElevator": 1})", "hasElevator"},
        {R"({"hasElevator": "true"})", "hasElevator"},
        {R"({"grossPremium": 12500})", "grossPremium"},
        {R"({"numberOfRooms": "3"})", "numberOfRooms"},
        {R"({"livingSpace": {}})", "livingSpace"},
        // Digit runs beyond 64 bits fail their field instead of wrapping.
        {R"({"cubage": 123456789012345678901234567890})", "cubage"},
        {R"({"yearBuilt": 9223372036854775808})", "yearBuilt"},
        // The JSON order does not matter: "hasBalcony" comes first in the table.
        {R"({"floor": 2.5, "hasBalcony": "yes"})", "hasBalcony"},
        {R"({"unknownKey": [1, 2], "HasBalcony": "anything"})", nullptr},
    };
    for (const auto& c : cases) {
        auto decoded = decodeJSON<QMDTCharacteristics>(std::string(c.json));
        if (!c.failingKey) {
            EXPECT_TRUE(decoded) << c.json;
            // A row that should decode has no error to look at, so the checks below are skipped.
            continue;
        }
        // Stops the test at the first row that decodes by mistake, since error() is read on the
        // next line.
        ASSERT_FALSE(decoded) << c.json;
        EXPECT_EQ(failurePath(decoded.error()), std::string("$.") + c.failingKey) << c.json;
    }
}

// A whole number such as 3 is accepted for a fractional field and read as 3.0. Texts keep their
// outer spaces and markup, and null leaves a field as empty as a missing key does.
TEST(ListingCharacteristics, ValuesAreKeptAsSentAndNullIsEmpty) {
    auto decoded = decodeJSON<QMDTCharacteristics>(std::string(
        R"({"numberOfRooms": 3, "livingSpace": 4.5, "floor": -1, "hasBalcony": false, "hasCellar": null,
            "grossPremium": " CHF 12'500 <b>p.a.</b>", "HasElevator": true, "yearLastRenovated": 2019})"));
    // The message after << is evaluated only when the assertion fails, so error() is not touched
    // on a successful result.
    ASSERT_TRUE(decoded) << describeCodingError(*decoded.error());
    EXPECT_EQ(decoded->numberOfRooms, 3.0);
    EXPECT_EQ(decoded->livingSpace, 4.5);
    EXPECT_EQ(decoded->floor, -1);
    // Compared with false instead of tested for truth: a missing value is unequal to false, so
    // this proves that the false was really read.
    EXPECT_EQ(decoded->hasBalcony, false);
    EXPECT_FALSE(decoded->hasCellar.has_value());
    EXPECT_EQ(decoded->grossPremium, " CHF 12'500 <b>p.a.</b>");
    // The JSON spells the key "HasElevator", so its value must not reach this field.
    EXPECT_FALSE(decoded->hasElevator.has_value());
    EXPECT_EQ(decoded->yearLastRenovated, 2019);

    auto empty = decodeJSON<QMDTCharacteristics>(std::string("{}"));
    ASSERT_TRUE(empty);
    // The terms test presence, so one field that is set, even to false, makes the whole expression
    // true and fails the check.
    EXPECT_FALSE(empty->numberOfRooms || empty->hasBalcony || empty->grossPremium || empty->isUnderRoof ||
                 empty->utilizationRatioConstruction);
}

// MARK: The document, all or nothing

TEST(ListingDocument, SoundDocumentDecodesEveryPart) {
    // Uses a tier other than the default of entryOf, to show that the tier is read from the
    // document.
    auto decoded = decodeDocument(documentOf({entryOf(soundListing(), "PREMIUM")}));
    ASSERT_TRUE(decoded) << describeCodingError(*decoded.error());
    ASSERT_EQ(decoded->listings.size(), 1u);
    const auto& entry = decoded->listings[0];
    EXPECT_EQ(entry.advId, "3000000001");
    EXPECT_EQ(entry.listingType.type, QMDTType::premium);
    EXPECT_FALSE(entry.listerBranding);
    const auto& listing = entry.listing;
    EXPECT_EQ(listing.offerType, QMDTListingOfferType::rent);
    EXPECT_EQ(listing.categories, (std::vector{QMDTListingCategories::apartment, QMDTListingCategories::atticFlat}));
    EXPECT_EQ(listing.address.geoCoordinates->longitude, -29.1);
    EXPECT_EQ(listing.contactForm->size, ContactFormSize::withAddress);
    EXPECT_EQ(listing.deleted, false);
    EXPECT_EQ(listing.externalIDs->propertyReferenceId, "agency-12#a#b#c");
    EXPECT_EQ(listing.externalIDs->displayPropertyReferenceID, "A-12");
    EXPECT_EQ(listing.prices.rent->gross, 2450);
    EXPECT_EQ(listing.updatedAt, 1733849110125);
    EXPECT_EQ(listing.version, 7);
    // The listing names "de" as its primary language, so the current item is the German entry and
    // not the French one.
    EXPECT_EQ(listing.localization.currentLocalizationItem.text->title, "Helle Wohnung");
    ASSERT_TRUE(listing.meta);
    // 2024-11-01 starts at 1730419200 and 08:15:30.250 adds 29730.25 seconds. Fractions of .25 and
    // .125 are exact in binary, so the doubles can be compared without a tolerance.
    EXPECT_EQ(listing.meta->createdAt.timeIntervalSince1970(), 1730448930.25);
    // The text says 17:45:10.125 at +01:00, which is 16:45:10.125 UTC. Ignoring the offset would
    // give a result 3600 seconds too large.
    EXPECT_EQ(listing.meta->updatedAt.timeIntervalSince1970(), 1733849110.125);

    // An empty list is a valid document and the unknown "total" is ignored, even though it
    // disagrees with the list. Leaving "listings" out is an error.
    auto empty = decodeDocument(json::parse(R"({"listings": [], "total": 3})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->listings.empty());
    auto missing = decodeDocument(json::parse(R"({"results": []})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(failureKind(missing.error()), DecodingKind::keyNotFound);
}

// Puts a broken entry behind a sound one and expects no result at all, not a shorter list. The
// path must lead to the exact value, down to the index inside an array.
TEST(ListingDocument, OneBadValueFailsTheWholeDocument) {
    struct Case {
        const char* name;
        // Changes the whole entry and not just its listing, so that a row can also break the tier
        // or the branding.
        std::function<void(json& entry)> change;
        const char* path;
    };
    // Paths start with "$.listings[1]" because the sound entry takes index 0. Each row breaks one
    // value and leaves the rest sound, so the path cannot point to some other error that was met
    // first.
    const Case cases[] = {
        {"unknown category",
         [](json& e) {
             // Two plain strings in braces make a JSON array. The first is valid, so the error
             // must name index 1. The accepted raw value is spelled "ALOTTMENT_GARDEN", which is
             // why this spelling fails.
             e["listing"]["categories"] = {"APARTMENT", "ALLOTMENT_GARDEN"};
         },
         "$.listings[1].listing.categories[1]"},
        {"lower-case tier", [](json& e) { e["listingType"]["type"] = "standard"; }, "$.listings[1].listingType.type"},
        {"unknown offer type", [](json& e) { e["listing"]["offerType"] = "LEASE"; }, "$.listings[1].listing.offerType"},
        {"empty branding", [](json& e) { e["listerBranding"] = json::object(); }, "$.listings[1].listerBranding"},
        {"version with a fraction", [](json& e) { e["listing"]["version"] = 7.5; }, "$.listings[1].listing.version"},
        {"updatedAt beyond 64 bits",
         [](json& e) { e["listing"]["updatedAt"] = json::parse("17338491101251733849110125"); },
         "$.listings[1].listing.updatedAt"},
        {"availableFrom a number", [](json& e) { e["listing"]["availableFrom"] = 20241230; },
         "$.listings[1].listing.availableFrom"},
        {"characteristics not an object", [](json& e) { e["listing"]["characteristics"] = json::array(); },
         "$.listings[1].listing.characteristics"},
        {"meta date without fraction", [](json& e) { e["listing"]["meta"]["createdAt"] = "2024-11-01T08:15:30Z"; },
         "$.listings[1].listing.meta.createdAt"},
        {"bad attachment type in a language that is not the current one",
         [](json& e) {
             // The inner pairs make an object and the outermost braces an array around it, hence
             // attachments[0] in the path. The primary language is "de", so this shows that the
             // other entries are decoded just as strictly.
             e["listing"]["localization"]["fr"]["attachments"] = {{{"type", "PHOTO"}, {"url", "http://h/1.jpg"}}};
         },
         "$.listings[1].listing.localization.fr.attachments[0].type"},
        {"link type in lower case",
         [](json& e) {
             e["listing"]["localization"]["de"]["urls"] = {{{"type", "youtube"}, {"value", "http://y"}}};
         },
         "$.listings[1].listing.localization.de.urls[0].type"},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so that changes do not add up from one row to the next.
        json bad = entryOf(soundListing("3000000002"));
        c.change(bad);
        auto decoded = decodeDocument(documentOf({entryOf(soundListing()), bad}));
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(failurePath(decoded.error()), c.path) << c.name;
    }
}

TEST(ListingDocument, MissingRequiredPartsFailWithKeyNotFound) {
    // Erasing "id" removes it from the listing alone. The entry around it gets a default id from
    // entryOf, so the failure comes from the listing.
    for (const char* key : {"address", "id", "categories", "offerType", "prices", "localization"}) {
        json listing = soundListing();
        listing.erase(key);
        auto decoded = decodeListing(listing);
        ASSERT_FALSE(decoded) << key;
        EXPECT_EQ(failureKind(decoded.error()), DecodingKind::keyNotFound) << key;
    }
    // The meta record may be absent as a whole, as the next test shows, but once present it must
    // hold its updatedAt.
    json withoutUpdate = soundListing();
    withoutUpdate["meta"].erase("updatedAt");
    EXPECT_FALSE(decodeListing(withoutUpdate));
    // A required key that is present with null is told apart from a missing one: the kind is
    // valueNotFound, not keyNotFound.
    json nullAddress = soundListing();
    nullAddress["address"] = nullptr;
    auto failed = decodeListing(nullAddress);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failureKind(failed.error()), DecodingKind::valueNotFound);
}

// The counterpart of the failing documents above: here the listing must decode, and just the
// changed field may end up empty. A text that is no plain day empties availableFrom, while a
// number in its place fails the document. In the same way a null version is empty, but 7.5 is an
// error.
TEST(ListingDocument, TolerantAndOptionalFieldsGiveNone) {
    struct Case {
        const char* name;
        std::function<void(json& listing)> change;
        // Looks at the decoded listing, because a successful decode alone would not show that the
        // odd value was dropped.
        std::function<bool(const QMDTListing&)> holds;
    };
    const Case cases[] = {
        {"contact form its record rejects",
         [](json& l) {
             // A single pair in double braces makes an object, {"size": "mini"}. The contact form
             // record rejects that text when decoded alone, and the listing turns the rejection
             // into an absent form.
             l["contactForm"] = {{"size", "mini"}};
         },
         [](const QMDTListing& l) { return !l.contactForm; }},
        {"contact form as a text", [](json& l) { l["contactForm"] = "MINI"; },
         [](const QMDTListing& l) { return !l.contactForm; }},
        {"deleted as a text", [](json& l) { l["deleted"] = "yes"; }, [](const QMDTListing& l) { return !l.deleted; }},
        {"deleted null", [](json& l) { l["deleted"] = nullptr; }, [](const QMDTListing& l) { return !l.deleted; }},
        {"meta absent", [](json& l) { l.erase("meta"); }, [](const QMDTListing& l) { return !l.meta; }},
        {"version null", [](json& l) { l["version"] = nullptr; }, [](const QMDTListing& l) { return !l.version; }},
        {"availableFrom day first", [](json& l) { l["availableFrom"] = "30.12.2024"; },
         [](const QMDTListing& l) { return !l.availableFrom; }},
        {"availableFrom empty", [](json& l) { l["availableFrom"] = ""; },
         [](const QMDTListing& l) { return !l.availableFrom; }},
        {"availableFrom with a time", [](json& l) { l["availableFrom"] = "2024-12-30T00:00:00Z"; },
         [](const QMDTListing& l) { return !l.availableFrom; }},
        {"unknown keys",
         [](json& l) {
             l["valueAddedServices"] = {1, 2};
             // Unknown keys are ignored inside nested records too, so the extra rank must not cost
             // the listing its meta.
             l["meta"]["rank"] = "x";
         },
         [](const QMDTListing& l) { return l.meta.has_value(); }},
        {"empty categories", [](json& l) { l["categories"] = json::array(); },
         [](const QMDTListing& l) { return l.categories.empty(); }},
    };
    for (const auto& c : cases) {
        json listing = soundListing();
        c.change(listing);
        auto decoded = decodeListing(listing);
        ASSERT_TRUE(decoded) << c.name << ": " << describeCodingError(*decoded.error());
        EXPECT_TRUE(c.holds(decoded.value())) << c.name;
    }
    json entry = entryOf(soundListing());
    // Null means no branding, whereas the empty object in the failing table above is an error. The
    // field is optional, but an object sent for it must be complete.
    entry["listerBranding"] = nullptr;
    auto decoded = decodeDocument(documentOf({entry}));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->listings[0].listerBranding);
}

// MARK: Dates

// Each test runs in its own process, so the shared reader is made after the device is set.
class AvailableFromDate : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(AvailableFromDate, IsTheStartOfTheDayInTheDeviceZoneWhateverItsCalendar) {
    auto [zoneName, localeName] = GetParam();
    auto zone = foundation::TimeZone::create(zoneName);
    ASSERT_TRUE(zone);
    // Both settings must be in place before the first decode, because that is when the reader for
    // plain days picks them up.
    foundation::TimeZone::setCurrent(*zone);
    foundation::Locale::setCurrent(foundation::Locale(localeName));

    auto decoded = decodeListing(soundListing());
    ASSERT_TRUE(decoded) << describeCodingError(*decoded.error());
    ASSERT_TRUE(decoded->availableFrom);

    // The expected instant is worked out from the calendar fields, without parsing text, so a
    // mistake in the date reader cannot hide in both values.
    foundation::Calendar gregorian;
    gregorian.setTimeZone(*zone);
    foundation::DateComponents day;
    day.year = 2024;
    day.month = 12;
    day.day = 30;
    day.hour = 0;
    day.minute = 0;
    day.second = 0;
    // Midnight of 2024-12-30 is 23:00 UTC of the day before in Zurich, 11:00 in Auckland and 17:00
    // in Bangkok. In the Buddhist calendar the year 2024 would be 1481 of the common era, so a
    // reader that followed the device's calendar would miss by 543 years.
    EXPECT_EQ(decoded->availableFrom, gregorian.date(day)) << zoneName << " " << localeName;

    // The zone and locale are static state that outlives this test, so the test clears what it
    // set.
    foundation::TimeZone::setCurrent(std::nullopt);
    foundation::Locale::setCurrent(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, AvailableFromDate,
    ::testing::Values(std::pair<std::string, std::string>{"Europe/Zurich", "de_CH"},
                      std::pair<std::string, std::string>{"Pacific/Auckland", "en_NZ"},
                      std::pair<std::string, std::string>{"Asia/Bangkok", "th_TH@calendar=buddhist"},
                      std::pair<std::string, std::string>{"Asia/Riyadh", "ar_SA@calendar=islamic;numbers=arab"}),
    [](const auto& info) {
        // Test names may hold just letters, digits and underscores, so "Europe/Zurich" becomes
        // "Europe_Zurich". The locale is left out of the name, so two rows with the same zone
        // would clash.
        std::string name = info.param.first;
        for (char& c : name) {
            // isalnum is undefined for negative values other than EOF, and char may be signed,
            // hence the cast.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// The direct reading of plain days against the shared reader, in zones whose clocks change
// (São Paulo's changed at midnight, so that day had no midnight at all).
class AvailableDayText : public ::testing::TestWithParam<std::string> {};

TEST_P(AvailableDayText, ReadsAsTheSharedReaderDoes) {
    auto zone = foundation::TimeZone::create(GetParam());
    ASSERT_TRUE(zone);
    // Set before either reader is used, so that both work in the same zone.
    foundation::TimeZone::setCurrent(*zone);
    // Mixes real days with days that do not exist, such as 2023-02-29, and with texts of the wrong
    // form. Zurich changes its clocks on 2024-03-31 and 2024-10-27, and São Paulo did so around
    // 2018-11-04 and 2019-02-17. 1582-10-10 lies in the ten days skipped when the Gregorian
    // calendar was introduced. The last text begins with a full-width digit, which takes several
    // bytes in UTF-8.
    const char* texts[] = {"2024-12-30", "2024-02-29",  "2023-02-29",       "2024-04-31", "2024-03-31",
                           "2024-10-27", "2018-11-04",  "2019-02-17",       "1600-01-01", "1599-12-31",
                           "1582-10-10", "9999-12-31",  "2024-3-05",        "2024-13-01", "2024-00-10",
                           "0000-01-01", " 2024-01-01", "2024-01-01T00:00", "2024/01/01", "２024-01-01"};
    for (const char* text : texts) {
        // The shared reader is the reference, so the table needs no expected results. A text must
        // be rejected by both or give the same instant in both, and a change to either one alone
        // shows up here.
        EXPECT_EQ(QMDTListing::availableDay(text), QMDTListing::dateFormatter().date(text))
            << GetParam() << " " << text;
    }
    foundation::TimeZone::setCurrent(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Zones, AvailableDayText,
                         ::testing::Values("GMT", "Europe/Zurich", "America/Sao_Paulo", "Pacific/Chatham"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// MARK: Categories

TEST(ListingCategories, AllRawValuesAreDistinctAndReadBack) {
    // The containers hold views and not copies, so the texts behind the raw values and codes must
    // outlive the loop.
    std::set<std::string_view> seen;
    std::map<std::string_view, int> perCode;
    // Counts through the enum by casting, which needs enumerators that run from 0 without gaps and
    // a count that matches them.
    for (std::size_t i = 0; i < QMDTListingCategoriesCount; ++i) {
        auto category = static_cast<QMDTListingCategories>(i);
        // insert reports false in second when the text is already there, so a raw value shared by
        // two categories fails here.
        EXPECT_TRUE(seen.insert(rawValue(category)).second) << rawValue(category);
        EXPECT_EQ(listingCategoryFromRawValue(rawValue(category)), category);
        ++perCode[objectCategory(category)];
    }
    // The counts per code below add up to the same 118. A new category therefore changes this
    // number and one entry of the map, and moving a category to another code changes two entries.
    EXPECT_EQ(seen.size(), 118u);
    EXPECT_EQ(perCode, (std::map<std::string_view, int>{{"APPT", 15},
                                                        {"HOUSE", 18},
                                                        {"PARK", 11},
                                                        {"INDUS", 44},
                                                        {"GASTRO", 19},
                                                        {"AGRI", 3},
                                                        {"PROP", 4},
                                                        {"GARDEN", 1},
                                                        {"SECONDARY", 3}}));
    EXPECT_EQ(rawValue(QMDTListingCategories::sharedApartment), "SHARED_APARTMENT");
}

TEST(ListingCategories, ConfusableCategoriesMapToTheirOwnCodes) {
    // Similar names can belong to different codes: "GARAGE" is INDUS but "SINGLE_GARAGE" is PARK,
    // and "FARM" is AGRI but "FARM_HOUSE" is HOUSE. A code can therefore not be worked out from
    // part of a name.
    const std::pair<const char*, const char*> table[] = {
        {"GARAGE", "INDUS"},
        {"SINGLE_GARAGE", "PARK"},
        {"DOUBLE_GARAGE", "PARK"},
        {"PARKING_SPACE", "INDUS"},
        {"CAR_PARK", "INDUS"},
        {"PLOT", "INDUS"},
        {"BUILDING_LAND", "PROP"},
        {"PATRICIAN_HOUSE", "INDUS"},
        {"ENGADINE_HOUSE", "HOUSE"},
        {"CAVE_HOUSE", "HOUSE"},
        {"GOLF_COURSE", "GASTRO"},
        {"MINI_GOLF_COURSE", "INDUS"},
        {"SQUASH_BADMINTON", "GASTRO"},
        {"TENNIS_COURT", "GASTRO"},
        {"SPORTS_HALL", "GASTRO"},
        {"RIDING_HALL", "INDUS"},
        {"FARM", "AGRI"},
        {"FARM_HOUSE", "HOUSE"},
        {"ATTIC", "APPT"},
        {"ATTIC_COMPARTMENT", "SECONDARY"},
        {"GRANNY_FLAT", "HOUSE"},
        {"ALOTTMENT_GARDEN", "GARDEN"},
    };
    for (auto [raw, code] : table) {
        auto category = listingCategoryFromRawValue(raw);
        // Stops before the next line reads the value of an empty result.
        ASSERT_TRUE(category) << raw;
        EXPECT_EQ(objectCategory(*category), code) << raw;
    }
    // The raw value and the enumerator can be spelled differently, so neither can be derived from
    // the other. The list below checks that the enumerator's spelling is not accepted as a raw
    // value.
    EXPECT_EQ(listingCategoryFromRawValue("MULTIPLE_DWELLING"), QMDTListingCategories::mutilpleDwelling);
    EXPECT_EQ(listingCategoryFromRawValue("BIFAMILIAR_HOUSE"), QMDTListingCategories::biFamiliarHouse);
    // Matching is exact: lower case, a space at either end and the empty text are all refused.
    for (const char* rejected :
         {"MUTILPLE_DWELLING", "ALLOTMENT_GARDEN", "BI_FAMILIAR_HOUSE", "apartment", "APARTMENT ", " APARTMENT", ""}) {
        EXPECT_FALSE(listingCategoryFromRawValue(rejected)) << rejected;
    }
    auto failed = decodeJSON<std::vector<QMDTListingCategories>>(std::string(R"(["FLAT", "Flat"])"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failureKind(failed.error()), DecodingKind::dataCorrupted);
    // The search is case sensitive, so a message that quoted the sound "FLAT" before it would not
    // pass.
    EXPECT_NE(describeCodingError(*failed.error()).find("Flat"), std::string::npos);
}

// MARK: Prices

TEST(ListingPrices, CurrencyFallsBackAndEachPriceIsCompleteOrEmpty) {
    // The currency is compared as text, while for rent and buy the table records just whether they
    // are present. Their contents are checked in the next test.
    struct Case {
        const char* json;
        const char* currency;
        bool hasRent;
        bool hasBuy;
    };
    // A lower-case "eur" is kept as it is, while "EURO", an empty text and a number fall back to
    // "CHF". One bad value empties its whole price: the unknown interval "MONTHLY" drops the rent
    // although its net is sound, and the buy beside it survives. An empty rent object is still a
    // rent, since none of its fields is required. Fractions and numbers beyond 64 bits count as
    // bad values.
    const Case cases[] = {
        {R"({})", "CHF", false, false},
        {R"({"currency": "EUR"})", "EUR", false, false},
        {R"({"currency": "eur"})", "eur", false, false},
        {R"({"currency": "EURO"})", "CHF", false, false},
        {R"({"currency": ""})", "CHF", false, false},
        {R"({"currency": 978})", "CHF", false, false},
        {R"({"currency": null, "rent": null})", "CHF", false, false},
        {R"({"rent": {"net": 1800, "interval": "MONTHLY"}, "buy": {"price": 950000}})", "CHF", false, true},
        {R"({"rent": {"net": "1800"}})", "CHF", false, false},
        {R"({"rent": {"net": 1800.5}})", "CHF", false, false},
        {R"({"rent": {"interval": "month"}})", "CHF", false, false},
        {R"({"rent": {}, "buy": {"area": "HA"}})", "CHF", true, false},
        {R"({"buy": {"price": 12345678901234567890123}})", "CHF", false, false},
    };
    for (const auto& c : cases) {
        auto decoded = decodeJSON<QMDTPrices>(std::string(c.json));
        // Bad prices must not fail the record, so every row decodes. An array in place of the
        // object, tested after the loop, does fail.
        ASSERT_TRUE(decoded) << c.json;
        EXPECT_EQ(decoded->currency, c.currency) << c.json;
        EXPECT_EQ(decoded->rent.has_value(), c.hasRent) << c.json;
        EXPECT_EQ(decoded->buy.has_value(), c.hasBuy) << c.json;
    }
    auto notObject = decodeJSON<QMDTPrices>(std::string("[]"));
    ASSERT_FALSE(notObject);
    EXPECT_EQ(failureKind(notObject.error()), DecodingKind::typeMismatch);
}

TEST(ListingPrices, SoundRentAndPurchaseKeepTheirValues) {
    auto decoded = decodeJSON<QMDTPrices>(std::string(
        R"({"rent": {"gross": 2450, "interval": "MONTH", "area": "ALL"}, "buy": {"price": 240, "area": "M2"}})"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rent->gross, 2450);
    // Amounts that were not sent stay empty and do not become 0.
    EXPECT_FALSE(decoded->rent->extra || decoded->rent->net);
    EXPECT_EQ(decoded->rent->interval, PriceInterval::month);
    EXPECT_EQ(decoded->rent->area, AreaThePriceRefersTo::all);
    EXPECT_EQ(decoded->buy->price, 240);
    EXPECT_EQ(decoded->buy->area, AreaThePriceRefersTo::m2);
    EXPECT_FALSE(decoded->buy->extra);
}

// MARK: URLs

TEST(ListingURLs, EscapingKeepsValidEscapesAndEscapesTheRest) {
    // A percent sign is kept when two hex digits follow, in either case, and is escaped otherwise:
    // "100%2" becomes "100%252", which is "%25" followed by the old "2". The "#" is escaped as
    // well, so no fragment is split off. "é" is two bytes in UTF-8 and gives two escapes.
    const std::pair<const char*, const char*> table[] = {
        {"http://h/a b.jpg", "http://h/a%20b.jpg"},
        {"http://h/a%20b.jpg", "http://h/a%20b.jpg"},
        {"http://h/a%2fb?q=%C3%A9", "http://h/a%2fb?q=%C3%A9"},
        {"http://h/100%", "http://h/100%25"},
        {"http://h/100%2", "http://h/100%252"},
        {"http://h/%zz", "http://h/%25zz"},
        {"http://h/x#top", "http://h/x%23top"},
        {"http://h/é", "http://h/%C3%A9"},
        {"http://h/[1]", "http://h/%5B1%5D"},
        {"http://u@h:8080/a;b=c?d=e&f=g", "http://u@h:8080/a;b=c?d=e&f=g"},
    };
    for (auto [text, escaped] : table) EXPECT_EQ(percentEncodedForListingURL(text), escaped) << text;
    // An empty text gives no URL at all, while a relative one is accepted without a scheme or
    // host.
    EXPECT_FALSE(listingDocumentURL(""));
    EXPECT_EQ(listingDocumentURL("relative/path")->absoluteString(), "relative/path");
}

// `text` as the listing reader writes it when its byte at `at` is the only one it may escape.
std::string withByteEscapedUnlessKept(std::string text, std::size_t at, bool kept) {
    if (kept) return text;
    // Room for the percent sign, two hex digits and the closing null that snprintf writes.
    char escape[4];
    // Without the cast a byte such as 0xE9 could be negative as a char, be widened to FFFFFFE9 and
    // then be cut to "%FF".
    std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(text[at]));
    // One byte becomes three, so the text grows by two and whatever follows moves along.
    return text.replace(at, 1, escape);
}

// A long address is looked at in runs of several bytes: any byte outside the query set is
// escaped wherever it stands, in the first run, a later one or the shorter rest.
TEST(ListingURLs, EveryByteOfALongAddressIsEscapedOrKeptWhereverItStands) {
    // Holds nothing that needs escaping itself, otherwise the expected text, which escapes a
    // single position, would be wrong.
    const std::string plain = "https://media.example.ch/listings/photos/house/garden-view.jpg";
    constexpr auto allowed = foundation::URLCharacterSet::urlQueryAllowed();
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // The positions lie on both sides of 16, 32 and 48, and include the first and the last byte.
    // The text has 62 bytes, so the last index, 61, falls in the rest after 48.
    for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{15}, std::size_t{16}, std::size_t{31},
                                 std::size_t{32}, std::size_t{47}, std::size_t{48}, plain.size() - 1}) {
        // Counts in an int, because an unsigned char would wrap from 255 to 0 and never end the
        // loop. Byte 0 is included, so the text must be handled by its length and not up to a
        // null.
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = plain;
            text[at] = static_cast<char>(byte);
            // The length is tested first, so the two bytes after the percent sign are read only if
            // they exist. At 15 the sign is followed by "am", and since "m" is no hex digit the
            // result is "%25".
            const bool validEscape = byte == '%' && at + 2 < text.size() && isHex(text[at + 1]) && isHex(text[at + 2]);
            const bool kept = allowed.contains(static_cast<unsigned char>(byte)) || validEscape;
            ASSERT_EQ(percentEncodedForListingURL(text), withByteEscapedUnlessKept(text, at, kept))
                << "byte " << byte << " at " << at;
        }
    }
}

// Whatever its length, an address is looked at to its last byte: a byte outside the query set
// is escaped in the rest after the last whole run as anywhere else.
TEST(ListingURLs, AnAddressOfAnyLengthIsEscapedToItsLastByte) {
    const std::string plain = "https://media.example.ch/listings/100000/pictures/12.jpg?size=large&x=1";
    // Tries each position in each prefix of the 71-byte text, which makes 2556 pairs and, with 13
    // bytes for each, 33228 addresses. Lengths below one run are covered as well.
    for (std::size_t length = 1; length <= plain.size(); ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            // The percent sign is left out, because whether it stays depends on the bytes after
            // it. The last three values, "~", "a" and "/", belong to the query set, so the list
            // checks keeping as well as escaping.
            for (const int byte : {0x20, 0x22, 0x23, 0x3C, 0x5E, 0x60, 0x7B, 0x7F, 0x80, 0xFF, 0x7E, 0x61, 0x2F}) {
                std::string text = plain.substr(0, length);
                text[at] = static_cast<char>(byte);
                const bool kept = foundation::URLCharacterSet::urlQueryAllowed().contains(static_cast<unsigned char>(byte));
                ASSERT_EQ(percentEncodedForListingURL(text), withByteEscapedUnlessKept(text, at, kept))
                    << "byte " << byte << " at " << at << " of " << length;
            }
        }
    }
}

TEST(ListingURLs, LinksAreTrimmedAttachmentsAreNotAndBlankLinksHaveNone) {
    json listing = soundListing();
    listing["localization"]["de"]["urls"] = json::parse(R"([
        {"type": "LINK", "value": " \t http://localhost/web/a b \u3000"},
        {"type": "VIRTUAL_TOUR", "value": "   ", "title": "Tour"},
        {"type": "YOUTUBE", "value": ""},
        {"type": "DIRECT_LINK"},
        {"type": "EMONITOR", "value": "http://localhost/web/x%20y"}])");
    listing["localization"]["de"]["attachments"] = json::parse(R"([
        {"type": "PLAN", "url": "http://localhost/plans/1.png ", "title": "Plan"}])");
    listing["lister"]["logoUrl"] = "http://localhost/logos/a%20b c.png";
    auto decoded = decodeListing(listing);
    ASSERT_TRUE(decoded) << describeCodingError(*decoded.error());
    const auto& urls = *decoded->localization.currentLocalizationItem.urls;
    // Links with a blank, empty or missing value stay in the list with their type and title.
    // Dropping them would shift the indexes used below.
    ASSERT_EQ(urls.size(), 5u);
    EXPECT_EQ(urls[0].value->absoluteString(), "http://localhost/web/a%20b");
    EXPECT_FALSE(urls[1].value);
    EXPECT_EQ(urls[1].title, "Tour");
    EXPECT_EQ(urls[1].type, ItemURL::URLType::virtualTour);
    EXPECT_FALSE(urls[2].value);
    EXPECT_FALSE(urls[3].value);
    EXPECT_EQ(urls[4].value->absoluteString(), "http://localhost/web/x%20y");
    const auto& attachment = decoded->localization.currentLocalizationItem.attachments->at(0);
    // The trailing space belongs to the attachment's address, so it is escaped to "%20" and not
    // cut off.
    EXPECT_EQ(attachment.url.absoluteString(), "http://localhost/plans/1.png%20");
    EXPECT_EQ(attachment.type, QMDTItemAttachment::AttachmentType::plan);
    EXPECT_EQ(decoded->lister->logoUrl->absoluteString(), "http://localhost/logos/a%20b%20c.png");

    // An empty logo address counts as none, unlike the empty attachment address below, which fails
    // the listing.
    listing["lister"]["logoUrl"] = "";
    EXPECT_FALSE(decodeListing(listing)->lister->logoUrl);
    listing["localization"]["de"]["urls"] = json::parse(R"([{"type": "LINK", "value": 7}])");
    EXPECT_FALSE(decodeListing(listing));
    // Clears the bad link from the step before, so that the attachment is the one error left for
    // the path to name.
    listing["localization"]["de"]["urls"] = json::array();
    listing["localization"]["de"]["attachments"] = json::parse(R"([{"type": "IMAGE", "url": ""}])");
    auto emptyURL = decodeListing(listing);
    ASSERT_FALSE(emptyURL);
    EXPECT_EQ(failurePath(emptyURL.error()), "$.listings[0].listing.localization.de.attachments[0].url");
}

// MARK: Localization

TEST(ListingLocalization, ThePrimaryLanguageChoosesTheCurrentEntry) {
    json listing = soundListing();
    listing["localization"]["primary"] = "fr";
    auto decoded = decodeListing(listing);
    ASSERT_TRUE(decoded);
    const auto& localization = decoded->localization;
    EXPECT_EQ(localization.currentLocalizationItem.text->title, "Appartement lumineux");
    // The entries stay reachable by language, whichever of them is the current one.
    EXPECT_EQ(localization.de->text->title, "Helle Wohnung");
    EXPECT_FALSE(localization.currentLocalizationItem.urls);
    EXPECT_FALSE(localization.en);

    // "DE" differs from a key of the document by case alone, "rm" and "it" have no entry in the
    // sound listing, and 1 is no text. None of them falls back to another language.
    for (json primary : {json("DE"), json("rm"), json(1), json("it")}) {
        json bad = soundListing();
        bad["localization"]["primary"] = primary;
        EXPECT_FALSE(decodeListing(bad)) << primary.dump();
    }
    json without = soundListing();
    without["localization"].erase("primary");
    EXPECT_FALSE(decodeListing(without));

    json emptyEntry = soundListing();
    // Replaces the German entry, which drops its text and attachments. The urls are then sent as
    // an empty list, which must be told apart from a missing one: the list is present with no
    // elements, the other two fields are absent.
    emptyEntry["localization"]["de"] = json::object();
    emptyEntry["localization"]["de"]["urls"] = json::array();
    auto empty = decodeListing(emptyEntry);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->localization.currentLocalizationItem.urls->empty());
    EXPECT_FALSE(empty->localization.currentLocalizationItem.text);
    EXPECT_FALSE(empty->localization.currentLocalizationItem.attachments);
}

// MARK: Address, lister, external ids, contact form

TEST(ListingAddress, RequiredTextsAndStrictCoordinates) {
    // Required means that the key is there with a text, so an empty country is accepted.
    auto minimal = decodeJSON<QMDTListingAddress>(std::string(R"({"country": "", "locality": "Lindmatt"})"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->country, "");
    EXPECT_FALSE(minimal->postalCode || minimal->street || minimal->geoCoordinates);
    auto whole = decodeJSON<QMDTListingAddress>(std::string(
        R"({"country": "XM", "locality": "L", "postalCode": null, "geoCoordinates": {"latitude": 47, "longitude": 8}})"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->geoCoordinates->latitude, 47.0);

    struct Case {
        const char* json;
        DecodingKind kind;
    };
    // An address may come without coordinates, but an object sent for them needs its values, and
    // as numbers. The last two rows separate a missing required text from one that is null.
    const Case failures[] = {
        {R"({"country": "XM", "locality": "L", "postalCode": 8001})", DecodingKind::typeMismatch},
        {R"({"country": "XM", "locality": "L", "geoCoordinates": {}})", DecodingKind::keyNotFound},
        {R"({"country": "XM", "locality": "L", "geoCoordinates": {"latitude": "47", "longitude": "8"}})",
         DecodingKind::typeMismatch},
        {R"({"country": "XM", "postalCode": "1003"})", DecodingKind::keyNotFound},
        {R"({"country": null, "locality": "L"})", DecodingKind::valueNotFound},
    };
    for (const auto& c : failures) {
        auto decoded = decodeJSON<QMDTListingAddress>(std::string(c.json));
        ASSERT_FALSE(decoded) << c.json;
        EXPECT_EQ(failureKind(decoded.error()), c.kind) << c.json;
    }
}

TEST(ListingLister, EveryFieldOptionalAndEveryWrongTypeFails) {
    // Nested records need no fields either: the address is present although it is empty. An empty
    // phone is kept as an empty text and not turned into an absent one.
    auto lister = decodeJSON<QMDTLister>(
        std::string(R"({"contacts": {"viewing": {"givenName": "Lea", "phone": ""}}, "address": {}})"));
    ASSERT_TRUE(lister);
    EXPECT_FALSE(lister->contacts->inquiry);
    EXPECT_EQ(lister->contacts->viewing->givenName, "Lea");
    EXPECT_EQ(lister->contacts->viewing->phone, "");
    EXPECT_FALSE(lister->address->street);
    EXPECT_TRUE(decodeJSON<QMDTLister>(std::string(R"({"contacts": null})")));
    // The wrong types stand at different depths, and each fails the lister as a whole.
    for (const char* bad : {R"({"phone": 41441234567})", R"({"logoUrl": 7})", R"({"contacts": {"inquiry": []}})",
                            R"({"address": {"street": 12}})"}) {
        EXPECT_FALSE(decodeJSON<QMDTLister>(std::string(bad))) << bad;
    }
}

TEST(ListingExternalIDs, OnlyReferencesOfTheShapeAreKept) {
    const std::string part80(80, 'x');
    // The first part must be lower case here and have 3 to 80 characters: "ab" is too short, and
    // 81 letters are too many. A later part may have 80 characters, and "abc###" shows that parts
    // may be empty. When nothing but blanks follows the last "#", as in "abc### ", the reference
    // is refused, yet a blank after other text, as in "abc#1#2#3 ", is kept. A line break is
    // refused inside a part but accepted at the very end.
    const std::pair<std::string, bool> table[] = {
        {"abc#1#2#3", true},
        {"agency-12#a b#c#d", true},
        {"Abc#1#2#3", false},
        {"ab#1#2#3", false},
        {std::string(81, 'a') + "#1#2#3", false},
        {std::string(80, 'a') + "#1#2#3", true},
        {"abc#" + part80 + "#2#3", true},
        {"abc#" + part80 + "x#2#3", false},
        {"abc#1#2", false},
        {"abc#1#2#3#4", true},
        {"abc###", true},
        {"abc### ", false},
        {"abc#1\n#2#3", false},
        {"abc#1#2#3\n", true},
        {"", false},
        {"abc#" + part80 + "#" + part80 + "#" + part80, true},
        {"abc#" + part80 + "#" + part80 + "#" + part80 + "x", false},
        {"abc#1#2#" + part80 + "#3", true},
        {"abc#a#" + part80 + "x#b#c", false},
        {"abc#1##2", true},
        {"abc#1#2#3 ", true},
        {"abc#a###  ", false},
        {"abc#a### x", true},
        {"abc-#\xC3\xA4#2#3", true},
        {"abc#1\t#2#3", true},
        {"abc#1#2#3### \t", false},
    };
    for (const auto& [reference, kept] : table) {
        // Goes through json, so that line breaks and tabs in the references are escaped properly
        // in the text that is decoded.
        auto decoded = decodeJSON<QMDTExternalIDs>(json{{"propertyReferenceId", reference}});
        // A reference of the wrong shape leaves the field empty but does not fail the record. A
        // number in its place, tested below, does.
        ASSERT_TRUE(decoded) << reference;
        EXPECT_EQ(decoded->propertyReferenceId.has_value(), kept) << reference;
        if (kept) {
            EXPECT_EQ(decoded->propertyReferenceId, reference);
        }
    }
    auto number = decodeJSON<QMDTExternalIDs>(std::string(R"({"propertyReferenceId": 12})"));
    ASSERT_FALSE(number);
    EXPECT_EQ(failureKind(number.error()), DecodingKind::typeMismatch);
    // The JSON key ends in "Id" although the member ends in "ID". With the member's spelling the
    // key is unknown and is ignored.
    auto wrongCase = decodeJSON<QMDTExternalIDs>(std::string(R"({"displayPropertyReferenceID": "A-1"})"));
    ASSERT_TRUE(wrongCase);
    EXPECT_FALSE(wrongCase->displayPropertyReferenceID);
}

// An absent size means noAddress and an absent format means normal, but a text that is sent must
// be known. Inside a listing such an error leaves the contact form empty and does not reach the
// caller.
TEST(ListingContactForm, DefaultsForAbsentValuesAndErrorsForUnknownTexts) {
    auto empty = decodeJSON<QMDTContactForm>(std::string("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->deliveryFormat, ContactFormType::normal);
    EXPECT_EQ(empty->size, ContactFormSize::noAddress);
    auto flowfact = decodeJSON<QMDTContactForm>(std::string(R"({"deliveryFormat": "FLOWFACT", "size": "FLOWFACT"})"));
    ASSERT_TRUE(flowfact);
    EXPECT_EQ(flowfact->deliveryFormat, ContactFormType::flowfact);
    EXPECT_EQ(flowfact->size, ContactFormSize::flowFact);
    for (const char* bad : {R"({"size": "with_address"})", R"({"deliveryFormat": "EMAIL"})", R"({"size": 1})"}) {
        EXPECT_FALSE(decodeJSON<QMDTContactForm>(std::string(bad))) << bad;
    }
    // Reading a raw value directly gives an empty result for an unknown text, where the record
    // reports an error.
    EXPECT_EQ(contactFormSizeFromRawValue("WITH_ADDRESS"), ContactFormSize::withAddress);
    EXPECT_FALSE(contactFormSizeFromRawValue("mini"));
}

}  // namespace
