/*
 * Checks how search keys, given as a dictionary or as a query string, become a stored search
 * parameter. The tests decode the keys into a SearchRequestParameters model and hand it to
 * makeSearchParameter together with areas, an offer type and the context of the fixture's store.
 * The offer type travels beside the model because it decides which fields the price keys fill. The
 * last test runs the whole circle: entity to query string, split into pieces, decoded, imported
 * and compared with the source.
 */
#include <gtest/gtest.h>

#include <map>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/DictionaryCoding.hpp"
#include "QuelmoDAL/Classes/Helpers/QMDESearchParameter+Import.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/RecordingTracking.hpp"

namespace {

using namespace entitytest;
using foundation::ValueDictionary;
using quelmodal::QMDEGeoArea;
using quelmodal::QMDESearchParameter;
using quelmodal::SearchRequestParameters;
using Areas = std::vector<std::shared_ptr<const QMDEGeoArea>>;

// ASSERT_TRUE cannot be used in a helper that returns a value, so a failed decode is recorded with
// EXPECT_TRUE.
SearchRequestParameters modelOf(const ValueDictionary& dictionary) {
    auto model = quelmodal::DictionaryDecoder::decode<SearchRequestParameters>(dictionary);
    EXPECT_TRUE(model);
    return model.value();
}

// What the application's import does with a server query: split at "&" and "=", then decode.
SearchRequestParameters modelOfQuery(const std::string& query) {
    // For "a=1&b=2" the first piece is characters 0 to 2 and start moves to 4; the second piece
    // runs to the size, 7, and start becomes 8, which ends the loop.
    ValueDictionary dictionary;
    std::size_t start = 0;
    while (start < query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const auto piece = query.substr(start, end - start);
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c"; a piece without "="
        // is dropped. Nothing is unescaped here, so values reach the decoder exactly as they stand
        // in the query.
        const auto equals = piece.find('=');
        if (equals != std::string::npos) dictionary.set(piece.substr(0, equals), piece.substr(equals + 1));
        start = end + 1;
    }
    return modelOf(dictionary);
}

class SavedSearchImport : public ::testing::Test {
protected:
    void SetUp() override {
        // A comma locale: machine numbers must still read with ".".
        foundation::Locale::setCurrent(foundation::Locale("de_CH"));
        // The shared tracking is static state, so each test installs its own recorder.
        quelmodal::QMDTracking::setShared(std::make_shared<quelmodaltest::RecordingTracking>());
        store = openStore();
    }
    std::shared_ptr<QMDESearchParameter> import(const SearchRequestParameters& model, const std::string& offerType,
                                                const Areas& areas = {}) {
        auto parameter = quelmodal::makeSearchParameter(model, areas, offerType, *store->managedObjectContext());
        EXPECT_TRUE(parameter);
        return parameter;
    }
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
};

// The offer type is compared with its case: "Rent" fills the price fields just as "sale" does.
// Rendering is more lenient and also treats "RENT" and "Rent" as rental.
TEST_F(SavedSearchImport, PriceKeysGoToRentOnlyForExactlyRent) {
    const auto model = modelOf({{"prf", "1200"}, {"prt", "1800"}, {"cht", "rentflat"}, {"zip", "8000"}});
    auto rent = import(model, "rent");
    EXPECT_EQ(rent->rentFrom(), 1200);
    EXPECT_EQ(rent->rentTo(), 1800);
    EXPECT_EQ(rent->priceFrom(), std::nullopt);
    EXPECT_EQ(rent->offertype(), "rent");
    for (const char* other : {"Rent", "sale"}) {
        auto sale = import(model, other);
        EXPECT_EQ(sale->priceFrom(), 1200) << other;
        EXPECT_EQ(sale->priceTo(), 1800) << other;
        EXPECT_EQ(sale->rentFrom(), std::nullopt) << other;
    }
}

TEST_F(SavedSearchImport, AModelWithOnlyTheFixedKeysGivesAnEmptyAreaSearch) {
    // An empty dictionary still decodes, because language and version have defaults.
    auto parameter = import(modelOf({}), "sale");
    EXPECT_EQ(parameter->offertype(), "sale");
    EXPECT_EQ(parameter->choosetype(), std::nullopt);
    EXPECT_EQ(parameter->balcony(), std::nullopt);
    EXPECT_EQ(parameter->availableFrom(), std::nullopt);
    EXPECT_EQ(parameter->searchType(), quelmodal::QMDESearchTypeArea);
    // The fallback list has one element, so a missing list would give size 1 and fail; only a list
    // that is present and empty passes.
    EXPECT_EQ(parameter->geoLocationAreas().value_or(Areas{{nullptr}}).size(), 0u) << "left as inserted";
    // The presence of pln is enough to turn the search into a polygon search.
    EXPECT_EQ(import(modelOf({{"pln", "abc"}}), "sale")->searchType(), quelmodal::QMDESearchTypePolygon);
}

// Text that cannot be read leaves the attribute unset instead of turning it into 0 or false, so
// "yes" stays distinguishable from "false".
TEST_F(SavedSearchImport, FlagsAndNumbersAsWrittenOrAsNumbers) {
    struct Row {
        const char* text;
        std::optional<std::int64_t> flag;
    };
    for (const auto& row : std::vector<Row>{{"true", 1}, {"false", 0}, {"1", 1}, {"0", 0}, {"yes", std::nullopt}}) {
        EXPECT_EQ(import(modelOf({{"bal", row.text}}), "sale")->balcony(), row.flag) << row.text;
    }
    // A number must be readable as a whole: "12x" is refused, not cut down to 12.
    auto parameter = import(modelOf({{"wdi", "2.5"}, {"nrf", "3.5"}, {"slf", "1,5"}, {"vof", "12x"}}), "sale");
    EXPECT_EQ(parameter->withinDistance(), 2.5);
    EXPECT_EQ(parameter->numberRoomsFrom(), 3.5);
    EXPECT_EQ(parameter->surfaceLivingFrom(), std::nullopt) << "a comma is no machine number";
    EXPECT_EQ(parameter->volumeFrom(), std::nullopt);
}

// The avf key has two forms. Text such as "05.03.2027" is day, month and year, here 5 March 2027;
// a plain count such as "3" means the first day of the month three months after the current one.
// Other text leaves the date unset.
TEST_F(SavedSearchImport, AvailabilityAsADayOrAsMonthsFromTheFirstOfThisMonth) {
    foundation::Calendar calendar;
    auto day = [&](long year, long month, long d) {
        foundation::DateComponents parts;
        parts.year = year;
        parts.month = month;
        parts.day = d;
        return *calendar.date(parts);
    };
    EXPECT_EQ(import(modelOf({{"avf", "05.03.2027"}}), "sale")->availableFrom(), day(2027, 3, 5));

    const auto now = foundation::Date::now();
    const long year = calendar.component(foundation::CalendarComponent::year, now);
    const long month = calendar.component(foundation::CalendarComponent::month, now);
    EXPECT_EQ(import(modelOf({{"avf", "0"}}), "sale")->availableFrom(), day(year, month, 1));
    // From October on, month + 3 passes 12, so the expected date relies on the calendar rolling
    // over: November gives month 14, which is February of the next year.
    EXPECT_EQ(import(modelOf({{"avf", "3"}}), "sale")->availableFrom(), day(year, month + 3, 1));
    EXPECT_EQ(import(modelOf({{"avf", "soon"}}), "sale")->availableFrom(), std::nullopt);
}

TEST_F(SavedSearchImport, RenderThenImportGivesBackEveryAttributeItReads) {
    auto source = insert<QMDESearchParameter>(*store);
    source->setChoosetype("rentflat");
    source->setObjecttype("flat");
    // Unescaped, this city would end at "X" and bring in a second cht key, and its plus sign could
    // come back as a space.
    source->setCity("X&cht=1 + more#");
    source->setOffertype("rent");
    // Each range here is above zero and ascending, because rendering drops a bound of 0 and an
    // upper bound below its lower one. Such values would not survive the round trip.
    source->setRentFrom(900);
    source->setRentTo(2100);
    source->setNumberRoomsFrom(2.5);
    source->setNumberRoomsTo(4);
    source->setAppartmentsFrom(2);
    source->setAppartmentsTo(9);
    source->setSurfacePropertyFrom(300);
    source->setSurfacePropertyTo(900);
    source->setSurfaceLivingFrom(60);
    source->setSurfaceLivingTo(140);
    source->setSurfaceUsableFrom(10);
    source->setSurfaceUsableTo(20);
    source->setVolumeFrom(400);
    source->setVolumeTo(800);
    source->setYearBuiltFrom(1990);
    source->setYearBuiltTo(2020);
    source->setFloor("noteg");
    // The flags are set to 1 because a flag of 0 is not rendered and would come back unset.
    source->setBalcony(1);
    source->setAnimalAllowed(1);
    source->setMinergyBuild(1);
    source->setLift(1);
    source->setWheelchair(1);
    source->setBuiltNew(1);
    foundation::Calendar calendar;
    foundation::DateComponents parts;
    parts.year = 2027;
    parts.month = 8;
    parts.day = 1;
    source->setAvailableFrom(*calendar.date(parts));

    // Passing the offer type "rent" makes the rent bounds travel as prf and prt, the keys the
    // import reads back into the rent fields. With another offer type they would go out as ref and
    // ret.
    const std::string query = SearchRequestParameters(source, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, source->offertype())
                                  .asString();
    auto back = import(modelOfQuery(query), "rent");
    EXPECT_EQ(back->city(), "X&cht=1 + more#") << "one value, not a piece of its own: " << query;
    EXPECT_EQ(back->choosetype(), "rentflat");
    EXPECT_EQ(back->objecttype(), "flat");
    EXPECT_EQ(back->rentFrom(), 900);
    EXPECT_EQ(back->rentTo(), 2100);
    EXPECT_EQ(back->numberRoomsFrom(), 2.5);
    EXPECT_EQ(back->numberRoomsTo(), 4);
    EXPECT_EQ(back->appartmentsFrom(), 2);
    EXPECT_EQ(back->appartmentsTo(), 9);
    EXPECT_EQ(back->surfacePropertyFrom(), 300);
    EXPECT_EQ(back->surfacePropertyTo(), 900);
    EXPECT_EQ(back->surfaceLivingFrom(), 60);
    EXPECT_EQ(back->surfaceLivingTo(), 140);
    EXPECT_EQ(back->surfaceUsableFrom(), 10);
    EXPECT_EQ(back->surfaceUsableTo(), 20);
    EXPECT_EQ(back->volumeFrom(), 400);
    EXPECT_EQ(back->volumeTo(), 800);
    EXPECT_EQ(back->yearBuiltFrom(), 1990);
    EXPECT_EQ(back->yearBuiltTo(), 2020);
    EXPECT_EQ(back->floor(), "noteg");
    EXPECT_EQ(back->availableFrom(), source->availableFrom());
    for (auto flag : {back->balcony(), back->animalAllowed(), back->minergyBuild(), back->lift(), back->wheelchair(),
                      back->builtNew()})
        EXPECT_EQ(flag, 1);

    // The radius needs an entity of its own, since a search renders one kind of location and the
    // first entity already uses its city.
    auto radius = insert<QMDESearchParameter>(*store);
    radius->setNearBy("47.123,8.456");
    radius->setWithinRange("3 km");
    radius->setWithinDistance(3.5);
    auto radiusBack = import(modelOfQuery(SearchRequestParameters(radius).asString()), "sale");
    EXPECT_EQ(radiusBack->nearBy(), "47.123,8.456");
    EXPECT_EQ(radiusBack->withinRange(), "3 km");
    EXPECT_EQ(radiusBack->withinDistance(), 3.5);
    EXPECT_EQ(radiusBack->searchType(), quelmodal::QMDESearchTypeRadius);
}

}  // namespace
