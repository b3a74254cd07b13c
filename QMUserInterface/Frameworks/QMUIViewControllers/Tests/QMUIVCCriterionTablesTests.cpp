/*
 * Checks the wheel texts and titles that a picker row derives from its description: the value
 * lists of integer, decimal, currency and date rows, and the label built from stored lower and
 * upper values. rangeRow builds a description, makeRow turns it into a row, and the tests compare
 * fromRange, toRange or the title getters with the expected texts. The CriterionTables fixture
 * sets the language and the clock before each test, because the open-end texts and the date
 * entries depend on them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/LocalizedString.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIDataValueRange.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using namespace formtest;
using qmuiviewcontrollers::formattedRowValue;
using qmuiviewcontrollers::formatUsingAbbrevation;

namespace {

using Texts = std::vector<std::string>;

// Passing Value() as the step leaves StepIncrement null, which some of the faulty rows rely on. A
// currency row also needs StepIncrements set by the caller, since its lists come out empty without
// it.
Dict rangeRow(const char* valueType, Value minimum, Value maximum, Value step, int components = 2) {
    return Dict{{"Name", "range"},        {"LabelKey", "search.rooms"}, {"CellType", "PickerControl"},
                {"ValueType", valueType}, {"MinValue", minimum},        {"MaxValue", maximum},
                {"StepIncrement", step},  {"Components", components}};
}

// The three texts are looked up at each call. A namespace constant would be initialised before
// SetUp has chosen the language.
std::string noMinimum() { return foundation::NSLocalizedString("search.picker.labelformat.nomin"); }
std::string noMaximum() { return foundation::NSLocalizedString("search.picker.labelformat.nomax"); }
std::string availability() { return foundation::NSLocalizedString("search.picker.labelformat.availability"); }

// Runs the amounts through the same formatter that the stored values use, so a comparison checks
// which amounts a list holds and not how they are abbreviated.
Texts abbreviatedAmounts(std::initializer_list<std::int64_t> amounts) {
    Texts texts;
    for (auto amount : amounts) texts.push_back(formatUsingAbbrevation(amount));
    return texts;
}

}  // namespace

class CriterionTables : public ::testing::Test {
protected:
    void SetUp() override {
        prepareFormProcess("de");
        // The time is 10:00 UTC on the last day of a month, so the first coming month starts the
        // next day and month offset 1 reads 01.05.2025.
        clockAt(1746007200);  // 30 April 2025
    }
};

// The open-end entry stands first on the from wheel and last on the to wheel, so five values give
// six entries on each. The to list is filled for two components and stays empty for one or three.
TEST_F(CriterionTables, IntegerListsWithAndWithoutAToWheel) {
    auto two = makeRow(rangeRow("Integer", 1, 5, 1));
    EXPECT_EQ(two->fromRange(), (Texts{noMinimum(), "1", "2", "3", "4", "5"}));
    EXPECT_EQ(two->toRange(), (Texts{"1", "2", "3", "4", "5", noMaximum()}));
    auto one = makeRow(rangeRow("Integer", 1, 5, 1, 1));
    EXPECT_EQ(one->fromRange().size(), 6u);
    EXPECT_TRUE(one->toRange().empty());
    auto three = makeRow(rangeRow("Integer", 1, 5, 1, 3));
    EXPECT_TRUE(three->toRange().empty());
}

TEST_F(CriterionTables, StridesStopBeforeTheEndAndOffGridMaximaAreLeftOut) {
    // After 9 the next stride would reach 12, past the maximum. The list ends there and 10 itself
    // is not appended.
    EXPECT_EQ(makeRow(rangeRow("Integer", 0, 10, 3))->toRange(), (Texts{"0", "3", "6", "9", noMaximum()}));
    // A negative step walks downwards, with the maximum below the minimum: 10, 5, 0.
    EXPECT_EQ(makeRow(rangeRow("Integer", 10, 0, -5))->toRange(), (Texts{"10", "5", "0", noMaximum()}));
    EXPECT_EQ(makeRow(rangeRow("", 0, 2, 1))->fromRange(), (Texts{noMinimum(), "0", "1", "2"}));
    EXPECT_EQ(makeRow(rangeRow("Decimal", 1, 3, 0.5))->toRange(), (Texts{"1", "1.5", "2", "2.5", "3", noMaximum()}));
    // Adding 0.1 three times in binary floating point gives slightly more than 0.3, so a plain
    // comparison with the maximum would lose the last entry.
    EXPECT_EQ(makeRow(rangeRow("Decimal", 0, 0.3, 0.1))->toRange(), (Texts{"0", "0.1", "0.2", "0.3", noMaximum()}));
}

TEST_F(CriterionTables, CurrencyListsAreBuiltFromSegments) {
    Dict segmented = rangeRow("Currency", 0, 3000, 100);
    // Each breakpoint ends one segment and starts the next, so one breakpoint takes two steps: 100
    // up to 1000, then 500 up to the maximum. The breakpoint itself is listed once.
    segmented.set("IntermediateValues", Array{1000});
    segmented.set("StepIncrements", Array{100, 500});
    EXPECT_EQ(makeRow(segmented)->toRange(), [] {
        auto list = abbreviatedAmounts({0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1500, 2000, 2500, 3000});
        list.push_back(noMaximum());
        return list;
    }());

    Dict three = rangeRow("Currency", 0, 3000000, 50000, 1);
    three.set("IntermediateValues", Array{100000, 1000000});
    // Two breakpoints take three steps: 50000 up to 100000, then 300000 through 400000 and 700000
    // to 1000000, then 1000000 up to 3000000.
    three.set("StepIncrements", Array{50000, 300000, 1000000});
    EXPECT_EQ(makeRow(three)->fromRange(), [] {
        Texts list{noMinimum()};
        for (auto t : abbreviatedAmounts({0, 50000, 100000, 400000, 700000, 1000000, 2000000, 3000000}))
            list.push_back(t);
        return list;
    }());

    // A maximum off the last segment's grid ends the list at the last amount below it.
    segmented.set("MaxValue", 3200);
    // From 1000 in steps of 500 the list reaches 3000, and the next amount, 3500, would exceed
    // 3200.
    EXPECT_EQ(makeRow(segmented)->fromRange().back(), formatUsingAbbrevation(3000));

    // Without breakpoints the row's step walks the list.
    Dict plain = rangeRow("Currency", 0, 1000, 250);
    // The array must be present even with no breakpoints, and one step matches the single segment.
    plain.set("StepIncrements", Array{250});
    EXPECT_EQ(makeRow(plain)->fromRange(), (Texts{noMinimum(), "0", "250", "500", "750", "1’000"}));
}

TEST_F(CriterionTables, FaultyTablesGiveEmptyListsAndALogLine) {
    auto log = CapturedFormLog::install();
    Dict mismatched = rangeRow("Currency", 0, 3000, 100);
    mismatched.set("IntermediateValues", Array{1000});
    // One breakpoint makes two segments, but there is a step for one of them.
    mismatched.set("StepIncrements", Array{100});
    Dict missingSteps = rangeRow("Currency", 0, 3000, 100);
    Dict zeroSegmentStep = rangeRow("Currency", 0, 3000, 100);
    zeroSegmentStep.set("IntermediateValues", Array{1000});
    zeroSegmentStep.set("StepIncrements", Array{100, 0});
    // The segment step is usable here, yet a row step of zero alone empties the lists.
    Dict zeroCurrencyStep = rangeRow("Currency", 0, 3000, 0);
    zeroCurrencyStep.set("StepIncrements", Array{100});
    for (const auto& description :
         {mismatched, missingSteps, zeroSegmentStep, zeroCurrencyStep, rangeRow("Integer", 0, 10, 0),
          rangeRow("Decimal", 0, 1, 0.0), rangeRow("Date", 0, 3, Value()), rangeRow("Integer", 0, 10, Value())}) {
        auto row = makeRow(description);
        EXPECT_TRUE(row->fromRange().empty()) << Value(description).description();
        EXPECT_TRUE(row->toRange().empty()) << Value(description).description();
    }
    // All the rows share the name "range", so one matching line satisfies this check whichever of
    // them logged it.
    EXPECT_TRUE(log->waitFor("Range picker row range has no value list"));
}

TEST_F(CriterionTables, AvailabilityListsTheFirstOfTheComingMonths) {
    // The limits count months from the current one. Offset 0 adds no date, and the availability
    // text takes the place of both open-end texts.
    auto row = makeRow(rangeRow("Date", 0, 3, 1));
    EXPECT_EQ(row->fromRange(), (Texts{availability(), "01.05.2025", "01.06.2025", "01.07.2025"}));
    EXPECT_EQ(row->toRange(), (Texts{"01.05.2025", "01.06.2025", "01.07.2025", availability()}));
    EXPECT_EQ(row->fromRange(), row->fromRange());  // built afresh, the same within a month
}

TEST_F(CriterionTables, StoredValuesFindTheirOwnEntries) {
    using qmuiviewcontrollers::QMUIVCDataEntryValueTypes;
    Dict price = rangeRow("Currency", 0, 2000000, 50000);
    price.set("IntermediateValues", Array{1000000});
    price.set("StepIncrements", Array{50000, 250000});
    const std::pair<Dict, Value> cases[] = {
        {price, 1250000},
        {price, 50000},
        {rangeRow("Decimal", 1, 8, 0.5), 3.5},
        {rangeRow("Integer", 10, 400, 10), 120},
        {rangeRow("Date", 0, 12, 1), 4},
    };
    // Each stored value must format to exactly the text of a list entry. For the first one, the
    // segment above 1000000 steps by 250000, so 1250000 is its first amount.
    for (const auto& [description, stored] : cases) {
        auto row = makeRow(description);
        auto text = formattedRowValue(stored, row->valueType());
        // The text is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(text) << stored.description();
        auto list = row->toRange();
        EXPECT_NE(std::find(list.begin(), list.end(), *text), list.end()) << *text;
    }
    EXPECT_EQ(formattedRowValue(Value("x"), QMUIVCDataEntryValueTypes::Integer), std::nullopt);
}

TEST_F(CriterionTables, TitlesUseTheLabelFormatsOfTheCriterionKind) {
    struct Case {
        const char* labelKey;
        const char* valueType;
        Value lower;
        Value upper;
        std::optional<std::string> title;
        std::optional<std::string> accessible;
    };
    // One bound gives an "ab" or "bis" form, or "+" for the radius, and equal bounds collapse into
    // a single number. The accessible title of a currency row spells out the plain digits, without
    // grouping or abbreviation. A date bound is a month offset, so 1 reads 01.05.2025.
    const Case cases[] = {
        {"search.rent", "Currency", 1000, 2500, "CHF 1’000 – 2’500", "CHF 1000 – 2500"},
        {"search.price", "Currency", 500000, Value(), "ab CHF 500 Tsd.", "ab CHF 500000"},
        {"search.rooms", "Decimal", 2.5, 4, "2.5 – 4 Zimmer", "2.5 – 4 Zimmer"},
        {"search.apartments", "Integer", 3, 3, "3 Zimmer", "3 Zimmer"},
        {"search.surfaceLiving", "Integer", Value(), 120, "bis 120 m²", "bis 120 m²"},
        {"search.volume", "Integer", 100, Value(), "ab 100 m²", "ab 100 m²"},
        {"search.radius", "Integer", 10, Value(), "+10 km", "+10 km"},
        {"search.yearBuilt", "Integer", 1950, 2000, "1950 – 2000", "1950 – 2000"},
        {"search.availableFrom", "Date", 1, Value(), "ab 01.05.2025", "ab 01.05.2025"},
        {"search.surfaceProperty", "Integer", 0, 0, std::nullopt, std::nullopt},
        {"search.floor", "Integer", 1, 2, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto row = makeRow(
            Dict{{"Name", "r"}, {"LabelKey", c.labelKey}, {"CellType", "PickerControl"}, {"ValueType", c.valueType}});
        row->setRowValue(c.lower);
        row->setRowUpperValue(c.upper);
        EXPECT_EQ(row->itemValueTitle(), c.title) << c.labelKey;
        EXPECT_EQ(row->itemValueAccessibleTitle(), c.accessible) << c.labelKey;
    }
    // The label key selects the format, so a row without one has no title even when it holds a
    // value.
    auto unnamed = makeRow(Dict{{"Name", "r"}, {"CellType", "PickerControl"}, {"ValueType", "Integer"}});
    unnamed->setRowValue(1);
    EXPECT_EQ(unnamed->itemValueTitle(), std::nullopt);
}
