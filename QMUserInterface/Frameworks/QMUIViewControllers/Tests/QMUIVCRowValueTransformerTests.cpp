/*
 * Checks how form rows turn typed text into stored values and stored values back into text. A
 * transformer is built around a row made from a dictionary and consults that row at each call, so
 * value type, bounds, step and format can change between two calls. Text goes through the reverse
 * transformation, which may apply steps and bounds, and comes back through the forward one;
 * sliders only have the forward way. The last test covers making transformers by class name, where
 * a refusal gives null and a log entry.
 */
#include <gtest/gtest.h>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Transformers/QMUIVCRowValueTransformer.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using namespace formtest;
using qmuiviewcontrollers::QMUIVCRowValueTransformer;
using qmuiviewcontrollers::QMUIVCSliderRowValueTransformer;
using qmuiviewcontrollers::QMUIVCStepperRowValueTransformer;
using qmuiviewcontrollers::QMUIVCTextFieldRowValueTransformer;

namespace {

// Can be made by name like a transformer but does not derive from one, for the refusal at the end.
class NotATransformer : public foundation::NSObject {};

}  // namespace

class RowValueTransformer : public ::testing::Test {
protected:
    // The language is fixed to German because the slider texts below are compared with German
    // words.
    void SetUp() override { prepareFormProcess("de"); }
};

TEST_F(RowValueTransformer, IntegersAreSteppedAndTheBoundsWin) {
    auto row = makeRow(Dict{{"Name", "i"},
                            {"CellType", "Field"},
                            {"ValueType", "Integer"},
                            {"MinValue", 1},
                            {"MaxValue", 10},
                            {"StepIncrement", 3}});
    QMUIVCTextFieldRowValueTransformer transformer(row);
    // Values go to the nearest multiple of 3: 5 / 3 = 1.67 gives 2 steps, so 6. "11" ends at 9,
    // the greatest multiple not above 10, and "0" at the minimum 1, which is itself no multiple.
    // Text without a leading number counts as 0, blank text as no value.
    const std::pair<const char*, Value> cases[] = {
        {"5", 6},   {"4", 3},        {"11", 9}, {"0", 1},         {"-7", 1},
        {"abc", 1}, {"7 Zimmer", 6}, {" 8", 9}, {"   ", Value()}, {"", Value()},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(transformer.reverseTransformedValue(text), expected) << text;
    // Leaving out the bounds leaves out the step too: 11 stays 11, where stepping would give 12.
    EXPECT_EQ(transformer.reverseTransformedValueIgnoringBounds("11"), Value(11));
    EXPECT_EQ(transformer.reverseTransformedValueIgnoringBounds("0"), Value(0));
    EXPECT_EQ(transformer.transformedValue(Value(6)), Value("6"));
    EXPECT_EQ(transformer.transformedValue(Value()), Value(""));
    EXPECT_TRUE(transformer.allowsReverseTransformation());

    // The row is read at every call.
    row->setStepIncrement(nullptr);
    // With the step gone, the same transformer gives 5 instead of 6, so it must not keep the row's
    // settings from its construction.
    EXPECT_EQ(transformer.reverseTransformedValue("5"), Value(5));
}

TEST_F(RowValueTransformer, DecimalsSnapToHalfSteps) {
    auto row = makeRow(
        Dict{{"Name", "d"}, {"CellType", "Field"}, {"ValueType", "Decimal"}, {"StepIncrement", 0.5}, {"MaxValue", 8}});
    QMUIVCTextFieldRowValueTransformer transformer(row);
    // 2.3 / 0.5 = 4.6 rounds to 5 steps, so 2.5; 2.2 / 0.5 = 4.4 rounds to 4 steps, so 2.0.
    EXPECT_EQ(transformer.reverseTransformedValue("2.3"), Value(2.5));
    EXPECT_EQ(transformer.reverseTransformedValue("2.2"), Value(2.0));
    EXPECT_EQ(transformer.reverseTransformedValue("2.25"), Value(2.5));  // halves away from zero
    EXPECT_EQ(transformer.reverseTransformedValue("9.9"), Value(8.0));
    // Showing a number rounds differently from stepping it: 2.25 lies exactly between 2.2 and 2.3
    // and the text takes the even digit.
    EXPECT_EQ(transformer.transformedValue(Value(2.25)), Value("2.2"));
}

TEST_F(RowValueTransformer, CurrencyAmountsCarryApostrophes) {
    auto row = makeRow(Dict{{"Name", "c"},
                            {"CellType", "Field"},
                            {"ValueType", "Currency"},
                            {"MinValue", 0},
                            {"MaxValue", 5000000},
                            {"StepIncrement", 1000}});
    QMUIVCTextFieldRowValueTransformer transformer(row);
    auto amount = transformer.reverseTransformedValue("1'200'000");
    // The apostrophes are taken out before the number is read; otherwise reading would stop after
    // the 1.
    EXPECT_EQ(amount, Value(1200000));
    EXPECT_EQ(transformer.transformedValue(amount), Value("1'200'000"));
    EXPECT_EQ(transformer.reverseTransformedValue("1'234"), Value(1234));  // no step for amounts
    EXPECT_EQ(transformer.reverseTransformedValue("9'000'000"), Value(5000000));
    EXPECT_EQ(transformer.reverseTransformedValueIgnoringBounds("9'000'000"), Value(9000000));
    EXPECT_EQ(QMUIVCTextFieldRowValueTransformer::formatCurrencyNumber(1250000), "1'250'000");
    // Halves go to the even whole number: 999.5 becomes 1000, but 998.5 becomes 998.
    EXPECT_EQ(QMUIVCTextFieldRowValueTransformer::formatCurrencyNumber(999.5), "1'000");
    EXPECT_EQ(QMUIVCTextFieldRowValueTransformer::formatCurrencyNumber(998.5), "998");
}

TEST_F(RowValueTransformer, PhoneNumbersAreGroupedWithoutATrailingBlank) {
    // Blanks of several kinds are dropped, then the digits are grouped 3-3-2-2, or 2-3-2-2 after
    // +41 or 0041. Other country codes keep the rest in one block. Surplus digits join the last
    // group, as in "8901", and a short number ends without a blank. "1 23 45", which starts with
    // neither 0 nor +, is left as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"0123456789", "012 345 67 89"},
        {"01 23 456 789", "012 345 67 89"},
        {"079\u00a0123\t45\n67", "079 123 45 67"},
        {"+41123456789", "+41 12 345 67 89"},
        {"0041123456789", "0041 12 345 67 89"},
        {"+4912345678", "+49 12345678"},
        {"0049 1234 5678", "0049 12345678"},
        {"012345678901", "012 345 67 8901"},
        {"+4112", "+41 12"},
        {"012", "012"},
        {"+41", "+41"},
        {"1 23 45", "1 23 45"},
        {"0", "0"},
        {"", ""},
    };
    for (const auto& [typed, formatted] : cases) {
        EXPECT_EQ(QMUIVCTextFieldRowValueTransformer::formatPhoneNumber(typed), formatted) << typed;
    }
    EXPECT_EQ(QMUIVCTextFieldRowValueTransformer::formatPhoneNumber("abcdef", {2, 2}), "ab cdef");
    // Groups count characters, not bytes: each of these letters takes two bytes in UTF-8, and a
    // cut by bytes would split the first one.
    EXPECT_EQ(QMUIVCTextFieldRowValueTransformer::formatPhoneNumber("äöüé", {1, 3}), "ä öüé");

    auto row = makeRow(Dict{{"Name", "phone"}, {"CellType", "Field"}, {"ValueType", "Phone"}});
    QMUIVCTextFieldRowValueTransformer transformer(row);
    // A phone number is stored in its grouped form, so showing it again changes nothing.
    EXPECT_EQ(transformer.reverseTransformedValue("079 1234567"), Value("079 123 45 67"));
    EXPECT_EQ(transformer.transformedValue(Value("079 123 45 67")), Value("079 123 45 67"));
}

TEST_F(RowValueTransformer, WithoutARowTextStaysText) {
    QMUIVCTextFieldRowValueTransformer transformer;
    // No row means no value type, so the text is not read as a number, even though it starts with
    // one.
    EXPECT_EQ(transformer.reverseTransformedValue("12 abc"), Value("12 abc"));
    EXPECT_EQ(transformer.transformedValue(Value("x")), Value("x"));
    QMUIVCSliderRowValueTransformer slider;
    // The fraction is cut off, not rounded: 3.7 shows as 3.
    EXPECT_EQ(slider.transformedValue(Value(3.7)), Value("3"));
    EXPECT_FALSE(slider.allowsReverseTransformation());
}

TEST_F(RowValueTransformer, SliderAndStepperTexts) {
    auto slider = makeRow(Dict{{"Name", "s"},
                               {"CellType", "Slider"},
                               {"MinValue", 0},
                               {"MaxValue", 10},
                               {"MinValueOverrideLabelKey", "search.picker.labelformat.nomin"}});
    QMUIVCSliderRowValueTransformer sliderTransformer(slider);
    // 0.4 counts as the minimum 0 and gets the override text. The maximum has no override yet, so
    // 10 is shown as a number until one is set.
    EXPECT_EQ(sliderTransformer.transformedValue(Value(0.4)), Value("Kein Minimum"));
    EXPECT_EQ(sliderTransformer.transformedValue(Value(1)), Value("1"));
    EXPECT_EQ(sliderTransformer.transformedValue(Value(10)), Value("10"));
    slider->setMaxValueOverrideLabelKey("search.picker.labelformat.nomax");
    EXPECT_EQ(sliderTransformer.transformedValue(Value(10.2)), Value("Kein Maximum"));

    auto stepper = makeRow(
        Dict{{"Name", "n"}, {"CellType", "Stepper"}, {"ValueType", "Integer"}, {"ValueFormatString", "%.0f Personen"}});
    QMUIVCStepperRowValueTransformer stepperTransformer(stepper);
    EXPECT_EQ(stepperTransformer.transformedValue(Value(3)), Value("3 Personen"));
    stepper->setValueFormatString(std::nullopt);
    // Without a format the fraction is cut, giving 3; the earlier format "%.0f" would have rounded
    // 3.9 to 4.
    EXPECT_EQ(stepperTransformer.transformedValue(Value(3.9)), Value("3"));
    auto decimal = makeRow(Dict{{"Name", "d"}, {"CellType", "Stepper"}, {"ValueType", "Decimal"}});
    EXPECT_EQ(QMUIVCStepperRowValueTransformer(decimal).transformedValue(Value(2.5)), Value("2.5"));
    // A stepper's format receives a decimal number: an integer conversion does not fit it.
    stepper->setValueFormatString("%d Personen");
    EXPECT_EQ(stepperTransformer.transformedValue(Value(3)), Value("3"));
}

TEST_F(RowValueTransformer, OnlyRegisteredClassesAreMadeByName) {
    // The log is captured before the first lookup, so that both refusals below are recorded.
    auto log = CapturedFormLog::install();
    EXPECT_NE(std::dynamic_pointer_cast<QMUIVCTextFieldRowValueTransformer>(
                  QMUIVCRowValueTransformer::transformerWithClassName("QMUIVCTextFieldRowValueTransformer")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<QMUIVCStepperRowValueTransformer>(
                  QMUIVCRowValueTransformer::transformerWithClassName("QMUIVCStepperRowValueTransformer")),
              nullptr);
    EXPECT_EQ(QMUIVCRowValueTransformer::transformerWithClassName("NSFileManager"), nullptr);
    EXPECT_TRUE(log->waitFor("Refused value transformer class \"NSFileManager\""));

    // Being registered is not enough: the made object must also be a transformer. The registry is
    // shared, so this entry outlives the test.
    foundation::ClassRegistry::shared().registerClass<NotATransformer>("NotATransformer");
    EXPECT_EQ(QMUIVCRowValueTransformer::transformerWithClassName("NotATransformer"), nullptr);
    EXPECT_TRUE(log->waitFor("\"NotATransformer\": it is no row value transformer"));
}
