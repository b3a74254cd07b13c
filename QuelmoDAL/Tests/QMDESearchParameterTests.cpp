/*
 * Pins down how two search parameters compare, how search type and coordinates are derived, and
 * how cloning, area texts and the history list behave. Equality is checked through a table of
 * setup pairs, each applied to two freshly inserted records and handed to
 * searchParameterIsEqualToSearchParameter. The polygon and radius rows of that table rest on the
 * search type, whose derivation from centre, range and path has its own test. Locale, preferred
 * languages and the clock are shared settings, so the tests that depend on them set them at their
 * start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Platform/Foundation/Locale.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace entitytest;
using foundation::Date;
using foundation::Value;
using quelmodal::GeoAreaType;
using quelmodal::QMDEGeoArea;
using quelmodal::QMDESearchParameter;
using Areas = std::vector<std::shared_ptr<const QMDEGeoArea>>;
using Configure = std::function<void(QMDESearchParameter&)>;

// One name serves as both the display name and the name used for the loc parameter, so areas built
// here differ by name, tag and type only. Tests that need the two names apart construct
// QMDEGeoArea directly.
std::shared_ptr<const QMDEGeoArea> area(std::string legacyName, std::optional<std::string> tag,
                                        GeoAreaType type = GeoAreaType::place) {
    return std::make_shared<QMDEGeoArea>(legacyName, legacyName, std::move(tag), type);
}

TEST(QMDESearchParameter, EqualityFollowsTheFieldRules) {
    auto store = openStore();
    // One row of the table: `what` is printed when the row fails, `left` and `right` prepare the
    // two records, and `equal` is the expected answer.
    struct Case {
        const char* what;
        Configure left, right;
        bool equal;
    };
    const Configure none = [](QMDESearchParameter&) {};
    // The returned setup holds its own copy of the list, since the temporary passed in is gone by
    // the time the loop runs the row.
    auto areas = [](Areas list) { return [list](QMDESearchParameter& p) { p.setGeoLocationAreas(list); }; };
    // Runs a, then b, on the same record, which lets a row combine areas with a zip or a city.
    auto both = [](Configure a, Configure b) {
        return [a, b](QMDESearchParameter& p) {
            a(p);
            b(p);
        };
    };
    const Configure zurich = areas({area("zurich", "z")});
    const std::vector<Case> cases = {
        {"bookkeeping fields are ignored",
         [](QMDESearchParameter& p) {
             p.setCreationDate(Date(1));
             p.setModification(Date(2));
             p.setSearchInquiryTimestamp(Date(3));
             p.setLocation("a");
             p.setLocationUI("b");
             p.setSearchNameId("c");
             p.setCountry("CH");
         },
         [](QMDESearchParameter& p) {
             // Three of the seven fields get other values and the rest stay absent, so the row
             // covers both a different value and a missing one.
             p.setCreationDate(Date(10));
             p.setLocation("x");
             p.setCountry("DE");
         },
         true},
        {"absent equals 0", none, [](QMDESearchParameter& p) { p.setRentFrom(0); }, true},
        {"absent equals a negative bound", none, [](QMDESearchParameter& p) { p.setPriceTo(-5); }, true},
        {"absent differs from 5", none, [](QMDESearchParameter& p) { p.setRentFrom(5); }, false},
        {"absent date differs from a date", none, [](QMDESearchParameter& p) { p.setAvailableFrom(Date(9)); }, false},
        {"absent recommendation flag equals NO",
         [](QMDESearchParameter& p) { p.setRecommendationSearch(std::nullopt); }, none, true},
        {"numbers by value", [](QMDESearchParameter& p) { p.setNumberRoomsFrom(3.0); },
         [](QMDESearchParameter& p) { p.setNumberRoomsFrom(3); }, true},
        {"the two purchase codes are one", [](QMDESearchParameter& p) { p.setChoosetype("PURCHFAOFH"); },
         [](QMDESearchParameter& p) { p.setChoosetype("purchasablefaofh"); }, true},
        {"other codes compare ignoring case", [](QMDESearchParameter& p) { p.setChoosetype("Flat"); },
         [](QMDESearchParameter& p) { p.setChoosetype("house"); }, false},
        {"offer type ignores case", [](QMDESearchParameter& p) { p.setOffertype("Rent"); },
         [](QMDESearchParameter& p) { p.setOffertype("rent"); }, true},
        {"zip and city do not count with areas", both(zurich, [](QMDESearchParameter& p) { p.setZip("8001"); }),
         both(zurich, [](QMDESearchParameter& p) { p.setCity("Bern"); }), true},
        {"zip compares without areas ignoring case", [](QMDESearchParameter& p) { p.setCity("Bern"); },
         [](QMDESearchParameter& p) { p.setCity("BERN"); }, true},
        {"zip differs without areas", [](QMDESearchParameter& p) { p.setZip("8001"); },
         [](QMDESearchParameter& p) { p.setZip("3000"); }, false},
        {"areas in another order with the same tags", areas({area("a", "1"), area("b", "2")}),
         areas({area("b", "2"), area("a", "1")}), true},
        {"another number of areas", areas({area("a", "1")}), areas({area("a", "1"), area("b", std::nullopt)}), false},
        {"other tags", areas({area("a", "1")}), areas({area("a", "2")}), false},
        {"polygon: same path, different centre",
         [](QMDESearchParameter& p) {
             // Type 3 is the type derived from a polygon path. With it the path decides, and the
             // centres 1,1 and 2,2 do not count; the next row shows that two missing paths are
             // still unequal.
             p.setPolygonPath("47,8;47,9;46,9");
             p.setSearchType(3);
             p.setNearBy("1,1");
         },
         [](QMDESearchParameter& p) {
             p.setPolygonPath("47,8;47,9;46,9");
             p.setSearchType(3);
             p.setNearBy("2,2");
         },
         true},
        {"polygon: a missing path differs", [](QMDESearchParameter& p) { p.setSearchType(3); },
         [](QMDESearchParameter& p) { p.setSearchType(3); }, false},
        {"radius: both without range differ", [](QMDESearchParameter& p) { p.setNearBy("47.1,8.1"); },
         [](QMDESearchParameter& p) { p.setNearBy("47.1,8.1"); }, false},
        {"radius: same centre after rounding and range",
         [](QMDESearchParameter& p) {
             // Both centres round to 47.370 and 8.540 at three decimals, so with the same range
             // they are one search although the texts differ.
             p.setNearBy("47.3701,8.5401");
             p.setWithinRange("5km");
         },
         [](QMDESearchParameter& p) {
             p.setNearBy("47.3698,8.5404");
             p.setWithinRange("5km");
         },
         true},
        {"radius: centres that are no coordinates are skipped",
         [](QMDESearchParameter& p) {
             // Coordinates need exactly two parts. The first text has one and the second has
             // three, so neither gives a centre and the equal ranges settle the comparison.
             p.setNearBy("somewhere");
             p.setWithinRange("5km");
         },
         [](QMDESearchParameter& p) {
             p.setNearBy("elsewhere,nowhere,again");
             p.setWithinRange("5km");
         },
         true},
        {"radius: other centres",
         [](QMDESearchParameter& p) {
             // The ranges agree, so the latitudes 47.1 and 47.2 alone make this pair unequal.
             p.setNearBy("47.1,8.1");
             p.setWithinRange("5km");
         },
         [](QMDESearchParameter& p) {
             p.setNearBy("47.2,8.1");
             p.setWithinRange("5km");
         },
         false},
        {"another search type", [](QMDESearchParameter& p) { p.setWithinRange("5km"); }, none, false},
    };
    // Each row gets two new records, so no field set by an earlier row can leak into a later
    // comparison.
    for (const auto& c : cases) {
        auto left = insert<QMDESearchParameter>(*store);
        auto right = insert<QMDESearchParameter>(*store);
        c.left(*left);
        c.right(*right);
        EXPECT_EQ(QMDESearchParameter::searchParameterIsEqualToSearchParameter(left, right), c.equal) << c.what;
    }
    // A null on either side is unequal and must not be dereferenced; a record equals itself.
    auto one = insert<QMDESearchParameter>(*store);
    EXPECT_FALSE(QMDESearchParameter::searchParameterIsEqualToSearchParameter(one, nullptr));
    EXPECT_FALSE(QMDESearchParameter::searchParameterIsEqualToSearchParameter(nullptr, one));
    EXPECT_TRUE(QMDESearchParameter::searchParameterIsEqualToSearchParameter(one, one));
}

TEST(QMDESearchParameter, AreaTagsOfTheSecondParameterMustMatchIgnoringCaseAndDiacritics) {
    auto store = openStore();
    auto left = insert<QMDESearchParameter>(*store);
    auto right = insert<QMDESearchParameter>(*store);
    left->setGeoLocationAreas(Areas{area("b", "Zürich"), area("a", std::nullopt)});
    right->setGeoLocationAreas(Areas{area("a", std::nullopt), area("b", "zurich")});
    // The tag lists differ (one tag each, spelt differently), so the general rule already
    // tells them apart; with equal lists the positional check is what remains.
    EXPECT_FALSE(QMDESearchParameter::searchParameterIsEqualToSearchParameter(left, right));
    // Both sides now carry the single tag Zürich, at opposite positions next to an untagged area,
    // and count as equal.
    right->setGeoLocationAreas(Areas{area("a", std::nullopt), area("b", "Zürich")});
    EXPECT_TRUE(QMDESearchParameter::searchParameterIsEqualToSearchParameter(left, right));
    // An untagged area on the second side passes its position.
    left->setGeoLocationAreas(Areas{area("b", "Zürich"), area("a", "extra")});
    right->setGeoLocationAreas(Areas{area("a", "extra"), area("b", "Zürich")});
    EXPECT_TRUE(QMDESearchParameter::searchParameterIsEqualToSearchParameter(left, right));
}

TEST(QMDESearchParameter, CoordinateTextsReadWithAPointWhateverTheLocale) {
    // In this locale the comma is the decimal separator. Reading through the locale would misread
    // the point in 47.37 and the comma that divides latitude from longitude.
    foundation::Locale::setCurrent(foundation::Locale("de_DE"));
    ASSERT_EQ(foundation::Locale::current().decimalSeparator(), ",") << "the fixture needs a comma locale";
    struct Case {
        const char* text;
        std::optional<std::pair<double, double>> expected;
    };
    // Values round to three decimals, halves away from zero: 12.34567 gives 12.346, -0.0005 gives
    // -0.001 and 0.00049 gives 0. The text 47,8 is a pair of whole numbers and not the decimal
    // 47.8. A text with an empty part, or with one or three parts, gives no coordinates.
    const std::vector<Case> cases = {
        {"12.34567,8.76543", std::pair{12.346, 8.765}},
        {"47.37,8.54", std::pair{47.37, 8.54}},
        {"-0.0005,0.0005", std::pair{-0.001, 0.001}},
        {"0.00049,179.9995", std::pair{0.0, 180.0}},
        {"47,8", std::pair{47.0, 8.0}},
        {" 46.5 , 7.25", std::pair{46.5, 7.25}},
        {"12.3,", std::nullopt},
        {",8.1", std::nullopt},
        {"1,2,3", std::nullopt},
        {"", std::nullopt},
        {"47.37", std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = quelmodal::coordinates(c.text);
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.text;
        // Rows that expect nothing end here. The assertion above already matched presence on both
        // sides, so `expected` holds a pair from here on.
        if (!read) continue;
        // The comparison is exact, so rounding has to produce the very double that the literal
        // denotes.
        EXPECT_EQ(read->latitude(), c.expected->first) << c.text;
        EXPECT_EQ(read->longitude(), c.expected->second) << c.text;
    }
    // Two non-empty parts are enough for a result, but each one that is no number becomes NaN. The
    // trailing x spoils 8.5x as a whole; the leading 8.5 is not used.
    auto notNumbers = quelmodal::coordinates("north,8.5x");
    ASSERT_TRUE(notNumbers);
    EXPECT_TRUE(std::isnan(notNumbers->latitude()));
    EXPECT_TRUE(std::isnan(notNumbers->longitude()));
}

TEST(QMDESearchParameter, SearchTypeIsDerivedOnceAndStored) {
    auto store = openStore();
    // Returns the record without reading its type, so the first searchType() call, the one that
    // derives and stores it, happens in the checks below.
    auto make = [&](Configure setup) {
        auto parameter = insert<QMDESearchParameter>(*store);
        setup(*parameter);
        return parameter;
    };
    auto area = make([](QMDESearchParameter&) {});
    // With no centre, range or path the derived type is 1. This call must come before the
    // searchTypeValue() check, which looks at what the derivation stored.
    EXPECT_EQ(area->searchType(), 1);
    EXPECT_EQ(area->searchTypeValue(), 1) << "reading stores the derived type";
    // A centre or a range alone is enough for type 2, and a path gives type 3 even when its text,
    // here x, is no list of points.
    EXPECT_EQ(make([](QMDESearchParameter& p) { p.setNearBy("1,2"); })->searchType(), 2);
    EXPECT_EQ(make([](QMDESearchParameter& p) { p.setWithinRange("5"); })->searchType(), 2);
    EXPECT_EQ(make([](QMDESearchParameter& p) { p.setPolygonPath("x"); })->searchType(), 3);
    auto stored = make([](QMDESearchParameter& p) {
        p.setPolygonPath("x");
        // The stored 0 counts as not set, so the path still decides and the result is 3.
        p.setSearchTypeValue(0);
    });
    EXPECT_EQ(stored->searchType(), 3) << "0 is no type";
    stored->setNearBy("1,2");
    EXPECT_EQ(stored->searchType(), 3) << "fixed once read";
    // 65535 is the top of the unsigned 16-bit range; kept in a signed 16-bit field it would read
    // back as -1.
    stored->setSearchType(65535);
    EXPECT_EQ(stored->searchTypeValue(), 65535) << "the whole unsigned range is kept";
}

TEST(QMDESearchParameter, InsertDefaultsAndTheCloneWithEveryAttribute) {
    // The manual clock stands still until it is advanced, which makes the comparison of the
    // creation date with Date::now() exact.
    auto& clock = quelmo::test::useManualClock();
    auto store = openStore();
    auto source = insert<QMDESearchParameter>(*store);
    EXPECT_EQ(source->creationDate(), Date::now());
    EXPECT_EQ(source->recommendationSearch(), false);
    // After an insert the area list is present but empty, which differs from an absent list.
    ASSERT_TRUE(source->geoLocationAreas());
    EXPECT_TRUE(source->geoLocationAreas()->empty());

    source->setOffertype("buy");
    source->setPriceTo(900000);
    source->setRecommendationSearch(true);
    source->setGeoLocationAreas(Areas{area("lakeside", "t1")});
    source->setSearchType(1);
    // The alert and the history entry give the source two relationships, so the checks on the
    // clone can show that neither is carried over.
    auto alert = insert<quelmodal::QMDESNSSubscription>(*store);
    alert->setParameter(source);
    store->addHistorySearchParameter(source);
    // From here on a newly inserted record would get a later creation date than the source, so a
    // clone that kept its insert default would be noticed.
    clock.advance(3600);

    auto clone = QMDESearchParameter::insertCloneOfParameter(source, store->managedObjectContext());
    ASSERT_TRUE(clone);
    // The clone is a separate record with the same attributes; its history and alert links stay
    // empty, because taking them over would tie the copy to the source's alert.
    EXPECT_NE(clone, source);
    EXPECT_EQ(clone->creationDate(), source->creationDate()) << "copied over the insert default";
    EXPECT_EQ(clone->offertype(), "buy");
    EXPECT_EQ(clone->priceTo(), 900000);
    EXPECT_EQ(clone->recommendationSearch(), true);
    EXPECT_EQ(clone->searchTypeValue(), 1);
    ASSERT_EQ(clone->geoLocationAreas()->size(), 1u);
    EXPECT_EQ(clone->geoLocationAreas()->front()->tag(), "t1");
    EXPECT_FALSE(clone->history());
    EXPECT_FALSE(clone->snsSubscription());
    EXPECT_TRUE(QMDESearchParameter::searchParameterIsEqualToSearchParameter(source, clone));

    // Without a source or without a context there is nothing to insert into or copy from, and the
    // result is null.
    EXPECT_FALSE(QMDESearchParameter::insertCloneOfParameter(nullptr, store->managedObjectContext()));
    EXPECT_FALSE(QMDESearchParameter::insertCloneOfParameter(source, nullptr));

    // A record read back without the flag gets NO.
    source->setRecommendationSearch(std::nullopt);
    store = saveAndReopen(store);
    // Two records come back. The source has the alert and lost its flag before saving, so it must
    // read false; the clone has no alert and keeps true. value_or(true) makes a flag that is still
    // absent fail for the source.
    for (const auto& parameter : fetchAllOf<QMDESearchParameter>(*store)) {
        EXPECT_EQ(parameter->recommendationSearch().value_or(true), parameter->snsSubscription() ? false : true);
    }
}

TEST(QMDESearchParameter, AreaTextsRadiusCheckAndRentalFlag) {
    // The canton label expected at the end is English text, so the language is fixed first.
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    auto store = openStore();
    auto parameter = insert<QMDESearchParameter>(*store);
    // A parameter without areas gives an empty text and allows a radius, and a missing offer type
    // counts as rental.
    EXPECT_EQ(parameter->geoAreaRepresentationForLocParameter(), "");
    EXPECT_TRUE(parameter->locationsCompatibleWithRadiusParameter());
    EXPECT_TRUE(parameter->isRental()) << "no offer type";
    parameter->setOffertype("RENT");
    EXPECT_TRUE(parameter->isRental());
    parameter->setOffertype("buy");
    EXPECT_FALSE(parameter->isRental());

    // The first name goes into the tracking list and the second into the loc parameter, where a
    // zip area gets the suffix _zip and a place gets none.
    parameter->setGeoLocationAreas(Areas{std::make_shared<QMDEGeoArea>("Lakeside", "lakeside", "1", GeoAreaType::place),
                                         std::make_shared<QMDEGeoArea>("8001 Zurich", "8001", "2", GeoAreaType::zip)});
    EXPECT_EQ(parameter->geoAreaRepresentationForLocParameter(), "lakeside,8001_zip");
    EXPECT_EQ(parameter->geoAreaRepresentationListForTracking(), "Lakeside,8001 Zurich");
    EXPECT_TRUE(parameter->locationsCompatibleWithRadiusParameter());
    // The match needs the whole loc text including its suffix, so 8001 alone does not find the zip
    // area.
    EXPECT_TRUE(parameter->hasSearchLocationMatchingLocRepresentation("8001_zip"));
    EXPECT_FALSE(parameter->hasSearchLocationMatchingLocRepresentation("8001"));
    // Leading blanks and the bracketed label do not prevent the match. The name lakeside fails
    // even though it is the first area's loc name, and a text with nothing ahead of the bracket,
    // or no text at all, matches nothing.
    EXPECT_TRUE(parameter->containsUiRepresentationOfSearchLocation(std::string("  8001 [Postcode]")));
    EXPECT_FALSE(parameter->containsUiRepresentationOfSearchLocation(std::string("lakeside")));
    EXPECT_FALSE(parameter->containsUiRepresentationOfSearchLocation(std::string(" [x]")));
    EXPECT_FALSE(parameter->containsUiRepresentationOfSearchLocation(std::nullopt));

    // This is a copy of the list; the record changes when it is set again below.
    auto areas = *parameter->geoLocationAreas();
    areas.push_back(std::make_shared<QMDEGeoArea>("Zurich", "zurich", "3", GeoAreaType::canton));
    parameter->setGeoLocationAreas(areas);
    // One canton among the areas is enough to rule out a radius for the whole list. In the
    // tracking text it gets a prefix, while place and zip show their names alone.
    EXPECT_FALSE(parameter->locationsCompatibleWithRadiusParameter());
    EXPECT_EQ(parameter->geoAreaRepresentationListForTracking(), "Lakeside,8001 Zurich,Canton Zurich");
}

TEST(QMDESearchParameter, HistoryListsNewestFirstAndLocationsReadTheirKind) {
    auto store = openStore();
    // The history exists before anything has been added; it just has no most recent parameter.
    auto history = store->searchHistory();
    ASSERT_TRUE(history);
    EXPECT_FALSE(history->mostRecentParameter());
    // The insertion order is old, newest, middle, so neither that order nor its reverse matches
    // the expected list. The explicit creation dates replace the insert defaults and decide the
    // order.
    for (auto [name, seconds] : {std::pair{"old", 100.0}, std::pair{"newest", 300.0}, std::pair{"middle", 200.0}}) {
        auto parameter = insert<QMDESearchParameter>(*store);
        parameter->setSearchNameId(name);
        parameter->setCreationDate(Date(seconds));
        store->addHistorySearchParameter(parameter);
    }
    store = saveAndReopen(store);
    history = store->searchHistory();
    std::vector<std::string> names;
    for (const auto& parameter : history->sortedParameters()) names.push_back(parameter->searchNameId().value_or(""));
    EXPECT_EQ(names, (std::vector<std::string>{"newest", "middle", "old"}));
    EXPECT_EQ(history->mostRecentParameter()->searchNameId(), "newest");

    auto location = insert<quelmodal::QMDESearchLocation>(*store);
    EXPECT_TRUE(location->creationDate());
    // The part after the underscore names the kind, in any case, and is cut from the fragment,
    // which is lower-cased. An unknown kind such as village falls back to place but is still cut.
    // An absent text is a place without a fragment.
    const std::vector<std::tuple<std::optional<std::string>, GeoAreaType, std::optional<std::string>>> cases = {
        {"lakeside_ZIP", GeoAreaType::zip, "lakeside"}, {"Lakeside", GeoAreaType::place, "lakeside"},
        {"Bern_canton", GeoAreaType::canton, "bern"},   {"x_cityregion", GeoAreaType::cityregion, "x"},
        {"x_village", GeoAreaType::place, "x"},         {std::nullopt, GeoAreaType::place, std::nullopt}};
    // One location is reused for all rows, so kind and fragment must follow the text set last.
    for (const auto& [text, type, fragment] : cases) {
        location->setLocRepresentation(text);
        EXPECT_EQ(location->geoAreaType(), type) << text.value_or("<absent>");
        EXPECT_EQ(location->nameFragment(), fragment) << text.value_or("<absent>");
    }
}

}  // namespace
