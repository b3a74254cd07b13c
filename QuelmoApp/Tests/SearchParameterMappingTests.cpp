// Form rows to a stored search parameter and back, over the shipped search forms.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMUIVCFormRow+SearchParameter.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Attributes.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using foundation::Value;
using qmuiviewcontrollers::QMUIVCFormRow;
using quelmodal::GeoAreaType;
using quelmodal::QMDEGeoArea;
using quelmodal::QMDESearchParameter;
namespace attributes = quelmodal::attributes;
using quelmoapp::selectAction;

// gtest builds a new fixture for each test and runs SetUp before its body, so no stored search
// carries over from one test to the next. The tests drive the mapping in two directions:
// selectAction turns a form row into a write on a search parameter, and formConfiguration builds a
// form back from a parameter.
class SearchParameterMapping : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        store = quelmodal::QMDObjectDataContextHandler::create();
        // A fatal failure in SetUp makes gtest skip the test body, so newParameter never
        // dereferences an empty store.
        ASSERT_TRUE(store);
    }

    // Each call inserts another object into the same context. The tables take a new one per case,
    // because a field written by an earlier case would otherwise pass for the result of a later
    // one.
    std::shared_ptr<QMDESearchParameter> newParameter() {
        return quelmodal::insertNewObject<QMDESearchParameter>(*store->managedObjectContext());
    }

    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
};

// Limits and bounds passed as {} stay null, which the rules tell apart from 0. Neither a default
// value nor a cell type is set here, so a case that depends on one has to add it itself.
std::shared_ptr<QMUIVCFormRow> makeFormRow(std::string name, Value min, Value max, Value lower, Value upper = {}) {
    auto row = std::make_shared<QMUIVCFormRow>();
    row->setName(std::move(name));
    row->setMinValue(std::move(min));
    row->setMaxValue(std::move(max));
    row->setRowValue(std::move(lower));
    row->setRowUpperValue(std::move(upper));
    return row;
}

// A stored field as a number (none when unset); dates as seconds since the reference date.
std::optional<double> storedSearchNumber(const QMDESearchParameter& parameter, const std::string& attribute) {
    // These fields can hold halves, such as 2.5 rooms, and reading them as whole numbers would
    // lose the fraction.
    if (attribute == "withinDistance" || attribute.starts_with("numberRooms"))
        return attributes::decimal(parameter, attribute);
    // An unset field must stay distinct from a stored 0: a switch turned off reads as 0, an
    // untouched one as none.
    if (auto value = attributes::whole(parameter, attribute)) return static_cast<double>(*value);
    return std::nullopt;
}

// Only the type matters to the radius rule; the name also serves to build a tag, for example
// geo-8001.
std::shared_ptr<const QMDEGeoArea> searchArea(const char* name, GeoAreaType type) {
    return std::make_shared<QMDEGeoArea>(name, name, std::string("geo-") + name, type);
}

// The row's name picks the rule. Most rows accept a lower bound equal to the minimum and an upper
// bound equal to the maximum: apartments from 1 to 50 within limits 1 and 50 store both. Rooms
// need a lower bound strictly above the minimum, so 1 with a minimum of 1 is not stored. An upper
// 0 is kept for rent, price and year built, but dropped for surface, volume, apartments and rooms.
TEST_F(SearchParameterMapping, EachRangeRowWritesABoundOnlyWhenItsConditionHolds) {
    struct Case {
        const char* what;
        const char* row;
        Value min, max, lower, upper;
        // The field names are the stored attributes' own spelling, which can differ from the
        // row's: search.apartments writes appartmentsFrom and appartmentsTo.
        const char* lowerField;
        std::optional<double> lowerExpected;
        const char* upperField;
        std::optional<double> upperExpected;
    };
    // Null limits are not limits of 0: a rent of 500 is stored with a minimum of 0, but with no
    // minimum it is not.
    const Value none;
    const std::vector<Case> cases{
        {"rent at its minimum keeps both zeros", "search.rent", 0, 10000, 0, 0, "rentFrom", 0, "rentTo", 0},
        {"rent above its maximum drops the upper bound", "search.rent", 0, 10000, 500, 20000, "rentFrom", 500,
         "rentTo", std::nullopt},
        {"a text counts as 0", "search.rent", 0, 10000, "cheap", 900, "rentFrom", 0, "rentTo", 900},
        {"price below its minimum", "search.price", 1000, 5000000, 500, 0, "priceFrom", std::nullopt, "priceTo", 0},
        {"year built keeps an upper 0", "search.yearBuilt", 1900, 2030, 1950, 0, "yearBuiltFrom", 1950,
         "yearBuiltTo", 0},
        {"whole rows cut fractions", "search.surfaceLiving", 10, 400, 55.7, 120.2, "surfaceLivingFrom", 55,
         "surfaceLivingTo", 120},
        {"surface drops an upper 0", "search.surfaceUsable", 10, 400, 10, 0, "surfaceUsableFrom", 10,
         "surfaceUsableTo", std::nullopt},
        {"property surface", "search.surfaceProperty", 100, 10000, 99, 10000, "surfacePropertyFrom", std::nullopt,
         "surfacePropertyTo", 10000},
        {"volume drops an upper 0", "search.volume", 100, 5000, 200, 0, "volumeFrom", 200, "volumeTo",
         std::nullopt},
        {"apartments drop an upper 0", "search.apartments", 1, 50, 2, 0, "appartmentsFrom", 2, "appartmentsTo",
         std::nullopt},
        {"apartments in range", "search.apartments", 1, 50, 1, 50, "appartmentsFrom", 1, "appartmentsTo", 50},
        {"rooms at their minimum write no lower bound", "search.rooms", 1, 8, 1, 0, "numberRoomsFrom", std::nullopt,
         "numberRoomsTo", std::nullopt},
        {"half rooms survive", "search.rooms", 1, 8, 2.5, 4.5, "numberRoomsFrom", 2.5, "numberRoomsTo", 4.5},
        {"rooms above their maximum", "search.rooms", 0, 8, 0, 8.5, "numberRoomsFrom", std::nullopt,
         "numberRoomsTo", std::nullopt},
        {"a form without limits writes nothing", "search.rent", none, none, 500, 900, "rentFrom", std::nullopt,
         "rentTo", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parameter = newParameter();
        selectAction(makeFormRow(c.row, c.min, c.max, c.lower, c.upper))(*parameter);
        // An empty optional equals only another empty one, so a bound written as 0 cannot pass for
        // one that was not written.
        EXPECT_EQ(storedSearchNumber(*parameter, c.lowerField), c.lowerExpected) << c.what;
        EXPECT_EQ(storedSearchNumber(*parameter, c.upperField), c.upperExpected) << c.what;
    }
}

// These rows write a single field. The radius needs a numeric value above an existing minimum and
// no canton among the areas: 5 over a minimum of 0 is stored around a place, yet one canton beside
// that place is enough to drop it. Switch rows store 0 or 1, so the number 2 becomes 1, while null
// and text leave the field unset.
TEST_F(SearchParameterMapping, RadiusTextFlagAndUnknownRowsFollowTheirRules) {
    using Areas = std::vector<std::shared_ptr<const QMDEGeoArea>>;
    struct Case {
        const char* what;
        std::shared_ptr<QMUIVCFormRow> row;
        Areas areas;
        const char* field;
        std::optional<double> expected;
    };
    // The object type is written only when it differs from the row's default, so these rows need a
    // default that makeFormRow does not give.
    auto textRow = [](const char* name, Value value) {
        auto row = makeFormRow(name, {}, {}, std::move(value));
        row->setDefaultValue("");
        return row;
    };
    const std::vector<Case> cases{
        {"radius equal to its minimum", makeFormRow("search.radius", 0, 50, 0), {}, "withinDistance", std::nullopt},
        {"radius above its minimum", makeFormRow("search.radius", 0, 50, 5), {searchArea("Belasco", GeoAreaType::place)},
         "withinDistance", 5},
        {"radius around a postal code", makeFormRow("search.radius", 0, 50, 10), {searchArea("8001", GeoAreaType::zip)},
         "withinDistance", 10},
        {"radius ignored while an area is a canton", makeFormRow("search.radius", 0, 50, 5),
         {searchArea("Belasco", GeoAreaType::place), searchArea("Vorland", GeoAreaType::canton)}, "withinDistance",
         std::nullopt},
        {"radius without a minimum", makeFormRow("search.radius", {}, 50, 5), {}, "withinDistance", std::nullopt},
        {"radius that is no number", makeFormRow("search.radius", 0, 50, "5"), {}, "withinDistance", std::nullopt},
        {"a switch that is off writes false", makeFormRow("search.balcony", {}, {}, false), {}, "balcony", 0},
        {"a switch that is on", makeFormRow("search.lift", {}, {}, true), {}, "lift", 1},
        {"a number flag", makeFormRow("search.newBuilding", {}, {}, 2), {}, "builtNew", 1},
        {"an untouched switch writes nothing", makeFormRow("search.wheelchair", {}, {}, {}), {}, "wheelchair",
         std::nullopt},
        {"a text in a switch row writes nothing", makeFormRow("search.minergyBuilt", {}, {}, "yes"), {}, "minergyBuild",
         std::nullopt},
        {"an unknown row writes nothing", makeFormRow("search.garden", 0, 10, 5, 8), {}, "rentFrom", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parameter = newParameter();
        // The areas must be in place before the action runs, since it receives only the parameter
        // and the radius rule depends on them.
        parameter->setGeoLocationAreas(c.areas);
        selectAction(c.row)(*parameter);
        EXPECT_EQ(storedSearchNumber(*parameter, c.field), c.expected) << c.what;
    }

    // Text fields have their own table because storedSearchNumber reads numbers only. A floor
    // given as the number 2 is not converted to text; the field stays unset.
    struct TextCase {
        const char* what;
        std::shared_ptr<QMUIVCFormRow> row;
        const char* field;
        std::optional<std::string> expected;
    };
    const std::vector<TextCase> texts{
        {"an object type other than the default", textRow("search.objectType", "flat"), "objecttype", "flat"},
        {"the default object type", textRow("search.objectType", ""), "objecttype", std::nullopt},
        {"a floor", textRow("search.floor", "groundFloor"), "floor", "groundFloor"},
        {"a floor that is no text", textRow("search.floor", 2), "floor", std::nullopt},
    };
    for (const auto& c : texts) {
        auto parameter = newParameter();
        selectAction(c.row)(*parameter);
        EXPECT_EQ(attributes::text(*parameter, c.field), c.expected) << c.what;
    }
}

TEST_F(SearchParameterMapping, AvailabilityCountsMonthsFromTheFirstOfTheCurrentMonth) {
    auto& clock = quelmo::test::useManualClock();
    // Zone names of this kind carry an inverted sign: Etc/GMT-2 is two hours ahead of UTC. Local
    // midnight on 1 November is therefore 22:00 UTC on 31 October, and a month start worked out in
    // UTC would give another instant.
    auto zone = foundation::TimeZone::create("Etc/GMT-2");
    ASSERT_TRUE(zone);
    foundation::TimeZone::setCurrent(*zone);
    const foundation::Calendar calendar;
    auto day = [&](long year, long month, long date, long hour = 0) {
        foundation::DateComponents components;
        components.year = year;
        components.month = month;
        components.day = date;
        components.hour = hour;
        return *calendar.date(components);
    };
    // Advancing by the difference between the target and the present reading lands the clock
    // exactly on 30 November 2026, 23:00 local time.
    clock.advance(day(2026, 11, 30, 23).timeIntervalSince(clock.now()));

    // The last day of the month shows why counting starts at the first: 30 November plus 3 months
    // would fall on a 30 February, while 1 November plus 3 months is 1 February 2027, across the
    // year's end. A count of 0 gives the first of the current month, a date already past.
    for (auto [months, expected] : {std::pair{0L, day(2026, 11, 1)}, {3L, day(2027, 2, 1)}}) {
        auto parameter = newParameter();
        selectAction(makeFormRow("search.availableFrom", 0, 12, months))(*parameter);
        EXPECT_EQ(parameter->availableFrom(), expected) << months;
    }
    // Text is not taken as 0 here, unlike in the rent row; 0 would have stored the first of the
    // current month.
    auto parameter = newParameter();
    selectAction(makeFormRow("search.availableFrom", 0, 12, "soon"))(*parameter);
    EXPECT_FALSE(parameter->availableFrom());
}

// Gives every row of a form a value its rule keeps: the lower bound above the row's default
// threshold, the upper below its maximum, switches alternating on and off.
void fillEveryRow(qmuiviewcontrollers::QMUIVCFormConfiguration& form) {
    bool on = true;
    for (const auto& row : form.sections()[0]->extendedRows()) {
        const std::string name = *row->name();
        // A row without limits counts as having limits of 0, so the arithmetic below always has
        // numbers.
        const double min = row->minValue().asDouble().value_or(0);
        const double max = row->maxValue().asDouble().value_or(0);
        if (name == "search.rooms") {
            // Rooms must lie strictly above the minimum, and the halves show that fractions
            // survive: limits 1 and 8 give 2.5 and 7.5.
            row->setRowValue(min + 1.5);
            row->setRowUpperValue(max - 0.5);
        } else if (name == "search.radius") {
            // The radius is stored only above its minimum, and it has no upper bound to fill.
            row->setRowValue(static_cast<std::int64_t>(min) + 5);
        } else if (name == "search.availableFrom") {
            row->setRowValue(2);
        } else if (row->cellType() == qmuiviewcontrollers::QMUIVCDataEntryCellTypes::Switch) {
            row->setRowValue(on);
            on = !on;
        } else if (name == "search.objectType" || name == "search.floor") {
            // Takes the first option that differs from the default, since a default object type
            // would not be written at all.
            for (const auto& option : row->options()) {
                if (option->optionValue() != row->defaultValue()) {
                    row->setRowValue(option->optionValue());
                    break;
                }
            }
        } else {
            // Clamping at 0 before adding 1 keeps the value positive even for a negative minimum;
            // limits 10 and 400 give 11 and 399.
            row->setRowValue(static_cast<std::int64_t>(std::max(min, 0.0)) + 1);
            row->setRowUpperValue(static_cast<std::int64_t>(max) - 1);
        }
    }
}

TEST_F(SearchParameterMapping, EveryFormComesBackFromItsParameterWithTheSameRows) {
    // Without this count an empty or shortened list of codes would let the loop pass while
    // checking little or nothing.
    ASSERT_EQ(quelmoapp::searchFormChooseTypes().size(), 17u);
    for (auto code : quelmoapp::searchFormChooseTypes()) {
        SCOPED_TRACE(std::string(code));
        auto form = quelmoapp::formConfigurationWithOption(code);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->name(), std::string(code));
        fillEveryRow(*form);
        auto parameter = newParameter();
        // All rows write into one parameter, so a row that overwrote another's field would show up
        // in the comparison below.
        for (const auto& row : form->sections()[0]->extendedRows()) selectAction(row)(*parameter);
        // Supplies what the rows do not: the form's code, without which formConfiguration returns
        // a form with no sections, and whether the search is for rent or sale.
        quelmoapp::updateWith(*parameter, form->name(), {}, code.starts_with("rent"));
        EXPECT_EQ(parameter->offertype(), code.starts_with("rent") ? "rent" : "sale");

        auto restored = quelmoapp::formConfiguration(*parameter);
        ASSERT_EQ(restored->sections().size(), form->sections().size());
        bool extended = false;
        for (const auto& row : form->sections()[0]->extendedRows()) {
            const std::string name = *row->name();
            SCOPED_TRACE(name);
            auto back = restored->findRowByName(name);
            ASSERT_TRUE(back);
            // The object type is not restored into its row: fillEveryRow picked another option
            // where there was one, yet the default comes back.
            if (name == "search.objectType") {
                EXPECT_EQ(back->rowValue(), back->defaultValue());
                continue;
            }
            // The filled row holds a count of months but the restored one holds a date, so the
            // comparison is with the parameter's date.
            if (name == "search.availableFrom") {
                EXPECT_EQ(back->rowValue().asDate(), parameter->availableFrom());
            } else {
                EXPECT_EQ(back->rowValue().asDouble(), row->rowValue().asDouble());
                EXPECT_EQ(back->rowUpperValue().asDouble(), row->rowUpperValue().asDouble());
                // The comparison as numbers says nothing about what a text contains, so texts are
                // also compared as values.
                if (row->rowValue().isString()) {
                    EXPECT_EQ(back->rowValue(), row->rowValue());
                }
            }
            // The expected mode is gathered row by row: one filled row that calls for the extended
            // form is enough. Rent and price are left out, and so are rows that were never given a
            // value.
            if (name != "search.rent" && name != "search.price" && !row->rowValue().isNull())
                extended = extended || quelmoapp::extendedViewMode(*row);
        }
        EXPECT_EQ(restored->extendedViewMode(), extended);
    }
}

TEST_F(SearchParameterMapping, AStoredSearchOpensWithDefaultsWhereItsValuesAreEmpty) {
    // Half a room has the integer value 0, so the row shows its default.
    auto rooms = newParameter();
    rooms->setChoosetype("rentflat");
    rooms->setNumberRoomsFrom(0.5);
    rooms->setNumberRoomsTo(3.5);
    rooms->setRentFrom(1000);
    auto form = quelmoapp::formConfiguration(*rooms);
    auto row = form->findRowByName("search.rooms");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->rowValue(), row->defaultValue());
    // The upper bound keeps its half although the lower one fell back to the default; the two are
    // restored independently.
    EXPECT_EQ(row->rowUpperValue().asDouble(), 3.5);
    EXPECT_EQ(form->findRowByName("search.rent")->rowValue().asInt64(), 1000);
    EXPECT_FALSE(form->extendedViewMode());  // rent and rooms show in the simple form

    // A buy search restores its price; a rent bound it carries shows nowhere.
    auto buy = newParameter();
    buy->setChoosetype("PurchFlat");
    buy->setPriceFrom(400000);
    buy->setRentFrom(1500);
    buy->setObjecttype("attic");
    buy->setBalcony(0);
    auto purchase = quelmoapp::formConfiguration(*buy);
    EXPECT_TRUE(purchase->sections().empty()) << "codes are compared exactly";
    // Changing only the case of the code turns the empty form into a full one. The form is built
    // anew from the same parameter, so the values set earlier appear now.
    buy->setChoosetype("purchflat");
    purchase = quelmoapp::formConfiguration(*buy);
    ASSERT_TRUE(purchase->findRowByName("search.price"));
    EXPECT_EQ(purchase->findRowByName("search.price")->rowValue().asInt64(), 400000);
    EXPECT_FALSE(purchase->findRowByName("search.rent"));
    // Looking for a missing rent row is not enough: the stray 1500 might have landed in some other
    // row.
    for (const auto& shown : purchase->sections()[0]->extendedRows())
        EXPECT_NE(shown->rowValue().asInt64(), 1500) << *shown->name();
    auto objectType = purchase->findRowByName("search.objectType");
    ASSERT_TRUE(objectType);
    // The stored attic does not reach the row, as in the round trip above.
    EXPECT_EQ(objectType->rowValue(), objectType->defaultValue());
    // A switch stored off still opens the extended form, as the balcony shows only there.
    EXPECT_EQ(purchase->findRowByName("search.balcony")->rowValue(), Value(false));
    EXPECT_TRUE(purchase->extendedViewMode());
}

TEST_F(SearchParameterMapping, OnlyTheFormCodesOpenAFile) {
    // The list mixes an existing resource that is no form, a path, a name with its extension, and
    // rent, which only begins like a form code. Each yields a form object without sections, never
    // null, even with a rent bound stored.
    for (const char* chooseType : {"choosetypes", "../rentflat", "rentflat.plist", "Info", "", "rent"}) {
        auto parameter = newParameter();
        parameter->setChoosetype(std::string(chooseType));
        parameter->setRentFrom(1000);
        auto form = quelmoapp::formConfiguration(*parameter);
        ASSERT_TRUE(form) << chooseType;
        EXPECT_TRUE(form->sections().empty()) << chooseType;
    }
    // A parameter whose code was never set behaves the same way.
    EXPECT_TRUE(quelmoapp::formConfiguration(*newParameter())->sections().empty());

    // Asked directly by code, the lookup returns nothing for an unknown one, where
    // formConfiguration returns an empty form.
    EXPECT_FALSE(quelmoapp::formConfigurationWithOption("Info"));
    EXPECT_FALSE(quelmoapp::formConfigurationWithOption("../rentflat"));
    EXPECT_TRUE(quelmoapp::formConfigurationWithOption("purchgarage"));
    // The choose types can be read as a resource, although the same name is refused as a form code
    // above.
    const auto options = quelmoapp::plistResource("choosetypes");
    EXPECT_TRUE(options["OptionsRent"].isArray());
    EXPECT_TRUE(options["OptionsBuy"].isArray());
}

TEST_F(SearchParameterMapping, AskingForAFileOutsideTheCodesStopsTheProgram) {
    // In this style the child process runs the test binary afresh up to the death statement
    // instead of continuing from a bare fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call has to end the child process and print this message to its error output; the test
    // process itself carries on.
    EXPECT_DEATH(quelmoapp::plistResource("Info"), "Wrong form configuration type !!!");
}

}  // namespace
