/*
 * Builds single form rows from dictionaries and checks what they derive: types, initial values,
 * display text, validity and date ranges. Most tests run a table of cases: make a row, store a
 * value, perhaps set a format or the edited flag, then read the derived result. Screen size and
 * current time are inputs as well. They are set before makeRow, because the row works out its
 * visibility, date options and slider range from them.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using namespace formtest;
using qmuiviewcontrollers::QMUIVCDataEntryCellTypes;
using qmuiviewcontrollers::QMUIVCDataEntryKeyboardTypes;
using qmuiviewcontrollers::QMUIVCDataEntryValueTypes;
using qmuiviewcontrollers::QMUIVCFormRow;
using qmuiviewcontrollers::QMUIVCFormRowOption;

class FormRow : public ::testing::Test {
protected:
    // German is needed for labels such as "Erdgeschoss" and for dates written as 30.04.2025.
    void SetUp() override { prepareFormProcess("de"); }
};

// Pins the defaults for missing keys. A row can be edited unless its description says otherwise,
// while the other flags checked here start as false and both values are null.
TEST_F(FormRow, ARowWithOnlyANameIsAnOptionalOldTextField) {
    auto row = makeRow(Dict{{"Name", "n"}});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cellType(), QMUIVCDataEntryCellTypes::FieldOld);
    EXPECT_EQ(row->valueType(), QMUIVCDataEntryValueTypes::None);
    EXPECT_EQ(row->keyboardType(), QMUIVCDataEntryKeyboardTypes::Default);
    EXPECT_TRUE(row->editable());
    EXPECT_FALSE(row->required());
    EXPECT_FALSE(row->edited());
    EXPECT_TRUE(row->options().empty());
    EXPECT_TRUE(row->supportedLanguages().empty());
    EXPECT_TRUE(row->rowValue().isNull());
    EXPECT_TRUE(row->rowUpperValue().isNull());
    EXPECT_EQ(row->pickerComponents(), 0u);
    EXPECT_FALSE(row->genericValueType().has_value());
}

// Type names are matched exactly, and an unknown or missing one gets a default instead of an
// error: FieldOld for cells, None for values, Default for keyboards.
TEST_F(FormRow, TypeStringsMapExactlyWithTheirFallbacks) {
    // "DateRangePicker" shares the Picker type with "Picker". "DateRangeSlider" has no cell type
    // of its own and falls back to FieldOld, although rows with that name do get a computed range,
    // as the last test shows.
    const std::pair<std::optional<std::string>, QMUIVCDataEntryCellTypes> cells[] = {
        {"Field", QMUIVCDataEntryCellTypes::Field},
        {"Text", QMUIVCDataEntryCellTypes::Text},
        {"TextOld", QMUIVCDataEntryCellTypes::TextOld},
        {"Picker", QMUIVCDataEntryCellTypes::Picker},
        {"DateRangePicker", QMUIVCDataEntryCellTypes::Picker},
        {"DatePicker", QMUIVCDataEntryCellTypes::DatePicker},
        {"picker", QMUIVCDataEntryCellTypes::FieldOld},
        {"DateRangeSlider", QMUIVCDataEntryCellTypes::FieldOld},
        {"PickerControl", QMUIVCDataEntryCellTypes::PickerControl},
        {"ContainerView", QMUIVCDataEntryCellTypes::ContainerView},
        {std::nullopt, QMUIVCDataEntryCellTypes::FieldOld},
    };
    for (const auto& [text, type] : cells)
        EXPECT_EQ(QMUIVCFormRow::typeForRowType(text), type) << text.value_or("none");
    EXPECT_EQ(QMUIVCFormRow::typeForValueType("Currency"), QMUIVCDataEntryValueTypes::Currency);
    EXPECT_EQ(QMUIVCFormRow::typeForValueType("Phone"), QMUIVCDataEntryValueTypes::Phone);
    EXPECT_EQ(QMUIVCFormRow::typeForValueType("currency"), QMUIVCDataEntryValueTypes::None);
    EXPECT_EQ(QMUIVCFormRow::typeForKeyboardType("URL"), QMUIVCDataEntryKeyboardTypes::URL);
    EXPECT_EQ(QMUIVCFormRow::typeForKeyboardType("Numbers"), QMUIVCDataEntryKeyboardTypes::Default);

    // Secure is given as the number 1, not as a boolean, and must still read as true.
    auto row = makeRow(Dict{{"Name", "n"},
                            {"ValueType", "Decimal"},
                            {"KeyboardType", "Decimal"},
                            {"Editable", false},
                            {"MaximumLength", 12},
                            {"Components", 2},
                            {"Secure", 1}});
    // The text from the description is kept beside the enum value that it was mapped to.
    EXPECT_EQ(row->genericValueType(), "Decimal");
    EXPECT_EQ(row->valueType(), QMUIVCDataEntryValueTypes::Decimal);
    EXPECT_EQ(row->keyboardType(), QMUIVCDataEntryKeyboardTypes::Decimal);
    EXPECT_FALSE(row->editable());
    EXPECT_TRUE(row->secure());
    EXPECT_EQ(row->maxLength(), 12u);
    EXPECT_EQ(row->pickerComponents(), 2u);
}

// Without explicit defaults, MinValue becomes the row's value and MaxValue its upper value. For
// Field, Unknown, ImageField and PickerControl rows that are optional this must not happen, or an
// untouched row would hold 0 and 10 as if they had been entered. Field and PickerControl take the
// bounds once they are required.
TEST_F(FormRow, BoundsServeAsInitialValuesExceptForOptionalTextFieldsAndRangePickers) {
    struct Case {
        const char* cellType;
        bool required;
        bool boundsAsDefaults;
    };
    const Case cases[] = {
        {"Field", false, false},      {"Field", true, true},           {"Unknown", false, false},
        {"ImageField", false, false}, {"PickerControl", false, false}, {"PickerControl", true, true},
        {"Slider", false, true},      {"Stepper", false, true},        {"Picker", false, true},
        {"Text", false, true},
    };
    for (const auto& c : cases) {
        auto row = makeRow(
            Dict{{"Name", "n"}, {"CellType", c.cellType}, {"Required", c.required}, {"MinValue", 0}, {"MaxValue", 10}});
        EXPECT_EQ(row->canSetBoundaryValuesAsDefault(), c.boundsAsDefaults) << c.cellType << " " << c.required;
        // The lower bound is 0 on purpose: a zero has to arrive as a value and must not be
        // mistaken for null.
        EXPECT_EQ(row->rowValue(), c.boundsAsDefaults ? Value(0) : Value()) << c.cellType << " " << c.required;
        EXPECT_EQ(row->rowUpperValue(), c.boundsAsDefaults ? Value(10) : Value()) << c.cellType << " " << c.required;
    }
    // Explicit defaults are used even in an optional Field, where the bounds are not: the row
    // starts with 3 and 7.
    auto withDefaults = makeRow(Dict{{"Name", "n"},
                                     {"CellType", "Field"},
                                     {"MinValue", 0},
                                     {"MaxValue", 10},
                                     {"DefaultValue", 3},
                                     {"DefaultUpperValue", 7}});
    EXPECT_EQ(withDefaults->rowValue(), Value(3));
    EXPECT_EQ(withDefaults->rowUpperValue(), Value(7));
}

// A height of 568 is above 480, so the ExtendedView flag is overridden and the row belongs to the
// plain list. Exactly 480 does not count as tall, and the flag stays in force. A new row is made
// after each change of the bounds.
TEST_F(FormRow, NonExtendedOnLargeScreenShowsTheRowOnScreensTallerThan480Points) {
    const Dict description{{"Name", "n"}, {"ExtendedView", true}, {"NonExtendedOnLargeScreen", true}};
    uikit::UIScreen::mainScreen().setBounds({0, 0, 320, 568});
    EXPECT_FALSE(makeRow(description)->extendedView());
    uikit::UIScreen::mainScreen().setBounds({0, 0, 320, 480});
    EXPECT_TRUE(makeRow(description)->extendedView());
    EXPECT_TRUE(makeRow(description)->nonExtendedOnLargeScreen());
}

TEST_F(FormRow, ValueDescriptionsFollowCellAndValueType) {
    auto slider = makeRow(Dict{{"Name", "s"},
                               {"CellType", "Slider"},
                               {"MinValue", 0},
                               {"MaxValue", 10},
                               {"MinValueOverrideLabelKey", "search.floor.any"}});
    // The fraction is cut off, not rounded: 0.7 counts as 0, which is the minimum, so the override
    // label replaces the number. Rounding would show "1".
    slider->setRowValue(0.7);
    EXPECT_EQ(slider->valueDescription(), "Alle Etagen");
    slider->setRowValue(1);
    EXPECT_EQ(slider->valueDescription(), "1");
    // The upper end has no override label in this description, so the maximum appears as a plain
    // number.
    slider->setRowValue(10);
    EXPECT_EQ(slider->valueDescription(), "10");
    slider->setValueFormatString("%d m²");
    // Cutting applies with a format too: 5.9 is passed to %d as 5.
    slider->setRowValue(5.9);
    EXPECT_EQ(slider->valueDescription(), "5 m²");
    // A format that does not fit the number shows the number, never a wrong argument.
    slider->setValueFormatString("%@ and %@");
    EXPECT_EQ(slider->valueDescription(), "5");

    auto picker = makeRow(Dict{{"Name", "p"},
                               {"CellType", "Picker"},
                               {"Options", Array{Dict{{"LabelKey", "search.floor.ground"}, {"OptionValue", "GROUND"}},
                                                 Dict{{"LabelKey", "other"}, {"OptionValue", 2}}}}});
    picker->setRowValue("GROUND");
    EXPECT_EQ(picker->valueDescription(), "Erdgeschoss");
    // Option values are compared as numbers here, so 2.0 finds the option with the integer 2. Its
    // key "other" has no translation and is shown as it is.
    picker->setRowValue(2.0);
    EXPECT_EQ(picker->valueDescription(), "other");
    // An unknown option value gives an empty string, not the value itself.
    EXPECT_EQ(picker->labelForOptionWithValue("missing"), "");

    // The value of a segmented row can be the option object, and its localized label is then the
    // text.
    auto segmented = makeRow(Dict{{"Name", "g"}, {"CellType", "Segmented"}});
    segmented->setRowValue(Value::object(std::make_shared<QMUIVCFormRowOption>("search.lift", Value(1))));
    EXPECT_EQ(segmented->valueDescription(), "Lift");
    // No value is stored: a button is described by its own label.
    auto button = makeRow(Dict{{"Name", "b"}, {"CellType", "Button"}, {"LabelKey", "search.title"}});
    EXPECT_EQ(button->valueDescription(), "Suche");

    struct Case {
        const char* valueType;
        Value value;
        std::optional<std::string> format;
        std::string text;
    };
    // Three kinds of result meet here: the default text of a type, a fitting format and an
    // unfitting one. 12.8 with "%ld Zimmer" is cut to 12, and "%.1f" on an Integer is ignored,
    // giving "12" and not "12.0". A Decimal of 2 keeps one decimal place, "2.0".
    const Case cases[] = {
        {"Boolean", 0, {}, "NO"},
        {"Boolean", true, {}, "YES"},
        {"Integer", 12, {}, "12"},
        {"Integer", 12.8, std::string("%ld Zimmer"), "12 Zimmer"},
        {"Integer", 12, std::string("%.1f"), "12"},
        {"Decimal", 2, {}, "2.0"},
        {"Decimal", 2.25, std::string("%.2f m"), "2.25 m"},
        {"Email", "a@b.ch", {}, "a@b.ch"},
        {"Currency", 2.5, {}, "2.5"},
        {"Date", Value(foundation::Date::withTimeIntervalSince1970(1746007200)), {}, "30.04.2025"},
    };
    for (const auto& c : cases) {
        auto row = makeRow(Dict{{"Name", "v"}, {"CellType", "Field"}, {"ValueType", c.valueType}});
        row->setRowValue(c.value);
        // Without a format the row is left alone, so the default text of the value type is tested.
        if (c.format) row->setValueFormatString(*c.format);
        EXPECT_EQ(row->valueDescription(), c.text) << c.valueType << " " << c.value.description();
    }
}

// The rules differ in when an empty value counts. A required text field is valid until it has been
// edited, but a required e-mail, integer or date without a value is invalid from the start.
TEST_F(FormRow, ValidityByValueType) {
    struct Case {
        const char* what;
        Dict row;
        Value value;
        bool edited;
        bool valid;
    };
    const Dict requiredField{{"Name", "f"}, {"CellType", "Field"}, {"Required", true}};
    // The minimum length holds for an edited empty text even though the row is optional. "äö" is 2
    // UTF-16 units but 4 bytes in UTF-8, so counting bytes would wrongly pass the limit of 3.
    const Dict minLength{{"Name", "f"}, {"CellType", "Field"}, {"MinimumLength", 3}};
    const Dict email{{"Name", "e"}, {"ValueType", "Email"}, {"MaximumLength", 5}};
    const Dict requiredEmail{{"Name", "e"}, {"ValueType", "Email"}, {"Required", true}};
    // Both bounds are inclusive: 1 and 10 pass, 0 and 11 fail. A missing value is not compared
    // with them.
    const Dict integer{{"Name", "i"}, {"ValueType", "Integer"}, {"MinValue", 1}, {"MaxValue", 10}};
    const Dict requiredInteger{{"Name", "i"}, {"ValueType", "Integer"}, {"Required", true}};
    // Booleans are compared as numbers, so false counts as 0 and falls below the minimum of 1.
    const Dict boolean{{"Name", "b"}, {"ValueType", "Boolean"}, {"MinValue", 1}};
    const Dict requiredDate{{"Name", "d"}, {"ValueType", "Date"}, {"Required", true}};
    // Buttons and annotations hold no input, so they stay valid whatever the value type and
    // Required say; that is why these two rows are made to break both rules.
    const Dict button{{"Name", "x"}, {"CellType", "Button"}, {"ValueType", "Email"}, {"Required", true}};
    const Dict annotation{{"Name", "x"}, {"CellType", "Annotation"}, {"ValueType", "Integer"}, {"Required", true}};
    // The limit applies to the text, not to the amount: 1000 needs at least 4 characters and
    // exceeds 3.
    const Dict currency{{"Name", "c"}, {"ValueType", "Currency"}, {"MaximumLength", 3}};
    // Unlike the text field above, an optional phone row may be emptied again despite its minimum
    // length. Spaces count towards that length: "044 55" has exactly 6 characters.
    const Dict phone{{"Name", "p"}, {"ValueType", "Phone"}, {"MinimumLength", 6}, {"MaximumLength", 30}};
    const Dict requiredPhone{{"Name", "p"}, {"ValueType", "Phone"}, {"MinimumLength", 6}, {"Required", true}};
    const Case cases[] = {
        {"phone too short", phone, Value("12"), true, false},
        {"phone of the minimum length", phone, Value("044 55"), true, true},
        {"optional phone emptied again", phone, Value(""), true, true},
        {"required phone emptied again", requiredPhone, Value(""), true, false},
        {"required text, untouched and empty", requiredField, Value(), false, true},
        {"required text, edited and empty", requiredField, Value(""), true, false},
        {"required text, edited", requiredField, Value("x"), true, true},
        {"minimum length, edited and empty", minLength, Value(), true, false},
        {"minimum length, abc", minLength, Value("abc"), true, true},
        {"minimum length counts UTF-16 units", minLength, Value("äö"), true, false},
        {"e-mail longer than the maximum", email, Value("a@b.ch"), false, false},
        {"empty optional e-mail", email, Value(), false, true},
        {"malformed e-mail", email, Value("a@b"), false, false},
        {"required e-mail, untouched", requiredEmail, Value(), false, false},
        {"required e-mail", requiredEmail, Value("info@example.ch"), false, true},
        {"integer below the minimum", integer, Value(0), false, false},
        {"integer at the minimum", integer, Value(1), false, true},
        {"integer at the maximum", integer, Value(10), false, true},
        {"integer above the maximum", integer, Value(11), false, false},
        {"optional integer without value", integer, Value(), false, true},
        {"required integer without value", requiredInteger, Value(), false, false},
        {"boolean false below its minimum", boolean, Value(false), false, false},
        {"boolean true", boolean, Value(true), false, true},
        {"required date without value", requiredDate, Value(), false, false},
        {"button", button, Value(), true, true},
        {"annotation", annotation, Value("nonsense"), true, true},
        {"currency measured by its text", currency, Value(1000), true, false},
    };
    for (const auto& c : cases) {
        auto row = makeRow(c.row);
        row->setRowValue(c.value);
        // Set after the value, so that the table decides the flag even if storing a value changes
        // it.
        row->setEdited(c.edited);
        EXPECT_EQ(row->isValid(), c.valid) << c.what;
    }
}

TEST_F(FormRow, DateOptionsFollowTodayAcrossAMonthEnd) {
    clockAt(1746007200);  // 30 April 2025, 12:00 in Zurich
    // The first day is today plus OffsetDay, 30 April + 1 = 1 May, and AddDays counts further days
    // after it: 1, 2 and 3 May. The option from the description stays in front, which makes four.
    auto row = makeRow(
        Dict{{"Name", "available"},
             {"CellType", "DateRangePicker"},
             {"OffsetDay", 1},
             {"AddDays", 2},
             {"Options", Array{Dict{{"LabelKey", "search.picker.labelformat.availability"}, {"OptionValue", "NOW"}}}}});
    ASSERT_EQ(row->cellType(), QMUIVCDataEntryCellTypes::Picker);
    ASSERT_EQ(row->options().size(), 4u);
    EXPECT_EQ(row->options()[0]->optionValue(), Value("NOW"));
    EXPECT_EQ(row->options()[1]->labelKey(), "01.05.2025");
    EXPECT_EQ(row->options()[2]->labelKey(), "02.05.2025");
    EXPECT_EQ(row->options()[3]->labelKey(), "03.05.2025");
    // The clock stands at noon, but the option must carry the start of the day, so the expected
    // date is built with hour 0.
    foundation::DateComponents firstOfMay;
    firstOfMay.year = 2025;
    firstOfMay.month = 5;
    firstOfMay.day = 1;
    firstOfMay.hour = 0;
    EXPECT_EQ(row->options()[1]->optionValue(), Value(*foundation::Calendar().date(firstOfMay)));

    // AddYears takes precedence over AddMonths: 2 more years give 3 options, where 5 more months
    // would give 6. FromMonth and FromDay replace today's month and day while the year is kept, so
    // the list runs from 31.01.2025 to 31.01.2027.
    auto years = makeRow(Dict{{"Name", "y"},
                              {"CellType", "DateRangePicker"},
                              {"AddYears", 2},
                              {"AddMonths", 5},
                              {"FromMonth", 1},
                              {"FromDay", 31}});
    ASSERT_EQ(years->options().size(), 3u);
    EXPECT_EQ(years->options()[0]->labelKey(), "31.01.2025");
    EXPECT_EQ(years->options()[2]->labelKey(), "31.01.2027");

    // The start day itself is the single option. If the days rule were used, there would be 5.
    auto negative = makeRow(Dict{{"Name", "n"}, {"CellType", "DateRangePicker"}, {"AddMonths", -3}, {"AddDays", 4}});
    EXPECT_EQ(negative->options().size(), 1u);  // the months rule wins and adds nothing
}

TEST_F(FormRow, DateRangeSliderDerivesItsRangeFromToday) {
    clockAt(1718452800);  // 15 June 2024
    // The minimum is this year plus the offset, 2024 - 5 = 2019, and the maximum lies
    // AddComponents above it, 2019 + 10 = 2029. The defaults are positions counted from the
    // minimum, not years: 2019 + 2 = 2021 and 2019 + 4 = 2023.
    auto shifted = makeRow(Dict{{"Name", "built"},
                                {"CellType", "DateRangeSlider"},
                                {"DateComponent", "Year"},
                                {"AddComponents", 10},
                                {"OffsetFromComponent", -5},
                                {"DefaultValue", 2},
                                {"DefaultUpperValue", 4}});
    EXPECT_EQ(shifted->minValue(), Value(2019));
    EXPECT_EQ(shifted->maxValue(), Value(2029));
    EXPECT_EQ(shifted->defaultValue(), Value(2021));
    EXPECT_EQ(shifted->defaultUpperValue(), Value(2023));
    EXPECT_EQ(shifted->rowValue(), Value(2021));
    EXPECT_EQ(shifted->cellType(), QMUIVCDataEntryCellTypes::FieldOld);

    // Without AddComponents the span is set to reach back to 1899, here 1899 - 2024 = -125. A
    // negative span puts the current year at the upper end, so the minimum stays below the
    // maximum.
    auto sinceForever = makeRow(Dict{{"Name", "built"}, {"CellType", "DateRangeSlider"}, {"DateComponent", "Year"}});
    EXPECT_EQ(sinceForever->addComponents(), Value(1899 - 2024));
    EXPECT_EQ(sinceForever->minValue(), Value(1899));
    EXPECT_EQ(sinceForever->maxValue(), Value(2024));
    // The bounds become the initial values although the row is optional and its cell type is
    // FieldOld; the Field rule from the bounds test does not apply to this slider.
    EXPECT_EQ(sinceForever->rowValue(), Value(1899));
    EXPECT_EQ(sinceForever->rowUpperValue(), Value(2024));

    // FromComponent takes the place of the current month, so June plays no part: the range starts
    // at 3 and ends at 3 + 4 = 7.
    auto months = makeRow(Dict{{"Name", "m"},
                               {"CellType", "DateRangeSlider"},
                               {"DateComponent", "Month"},
                               {"FromComponent", 3},
                               {"AddComponents", 4}});
    EXPECT_EQ(months->minValue(), Value(3));
    EXPECT_EQ(months->maxValue(), Value(7));

    // Without a DateComponent there is no unit to count in, so AddComponents has no effect and
    // both bounds are 0, not null.
    auto noUnit = makeRow(Dict{{"Name", "x"}, {"CellType", "DateRangeSlider"}, {"AddComponents", 3}});
    EXPECT_EQ(noUnit->minValue(), Value(0));
    EXPECT_EQ(noUnit->maxValue(), Value(0));
}
