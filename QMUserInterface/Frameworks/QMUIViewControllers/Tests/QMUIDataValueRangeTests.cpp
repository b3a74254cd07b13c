#include <gtest/gtest.h>

#include "Platform/Foundation/LocalizedString.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIDataValueRange.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using namespace formtest;
using qmuiviewcontrollers::decimalNumberFormatter;
using qmuiviewcontrollers::FormattedText;
using qmuiviewcontrollers::formatUsingAbbrevation;
using qmuiviewcontrollers::intFromAbbreviation;
using qmuiviewcontrollers::mapPickerControllerValueType;
using qmuiviewcontrollers::pickerControllerValueType;
using qmuiviewcontrollers::PickerControllerValueType;
using qmuiviewcontrollers::pickerControllerValueTypeForText;
using qmuiviewcontrollers::PickerValueCurrency;
using qmuiviewcontrollers::PickerValueDate;
using qmuiviewcontrollers::PickerValueDecimal;
using qmuiviewcontrollers::PickerValueInt;
using qmuiviewcontrollers::PickerValueNone;
using qmuiviewcontrollers::PickerValueString;
using qmuiviewcontrollers::QMUIDataValueRange;
using qmuiviewcontrollers::QMUITextDataFormat;
using qmuiviewcontrollers::QMUIVCDataEntryValueTypes;

namespace {

// Label formats that show which rule wrote a label.
class MarkedTextDataFormat final : public QMUITextDataFormat {
public:
    std::string localizableID() const override { return "marked"; }
    std::string textDataFormatToIsGreater() const override { return "%@ to %@"; }
    std::string textDataFormatEqualValues() const override { return "= %@"; }
    std::string textDataFormatOnlyTo() const override { return "to %@"; }
    std::string textDataFormatOnlyFrom() const override { return "from %@"; }
};

std::optional<FormattedText> rangeText(QMUIVCDataEntryValueTypes type, Value lower, Value upper) {
    return QMUIDataValueRange(std::move(lower), std::move(upper)).formatAsText(type, MarkedTextDataFormat());
}

std::string thousands() { return foundation::NSLocalizedString("search.picker.currency.abbreviation.thousands"); }
std::string millions() { return foundation::NSLocalizedString("search.picker.currency.abbreviation.millions"); }

}  // namespace

class DataValueRange : public ::testing::Test {
protected:
    void SetUp() override {
        prepareFormProcess("de");
        clockAt(1746007200);  // 30 April 2025
    }
};

TEST_F(DataValueRange, LabelsByKindOfBounds) {
    using T = QMUIVCDataEntryValueTypes;
    const std::string undefined = "Beliebig";
    const std::string availability = "Sofort";
    struct Case {
        const char* what;
        T type;
        Value lower;
        Value upper;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"int only from", T::Integer, 3, Value(), "from 3"},
        {"int 0 to 3", T::Integer, 0, 3, "0 to 3"},
        {"int 0 to 0", T::Integer, 0, 0, std::nullopt},
        {"int equal", T::Integer, 4, 4, "= 4"},
        {"int lower above upper", T::Integer, 4, 2, undefined},
        {"int only to", T::Integer, Value(), 7, "to 7"},
        {"int from a real", T::Integer, 2.9, Value(), "from 2"},
        {"decimal 0 to 5", T::Decimal, 0, 5, "to 5"},
        {"decimal 5 to 0", T::Decimal, 5, 0, "from 5"},
        {"decimal both 0", T::Decimal, 0, 0.0, std::nullopt},
        {"decimal equal", T::Decimal, 2.5, 2.5, "= 2.5"},
        {"decimal reversed", T::Decimal, 4.5, 2, "4.5 to 2"},
        {"decimal only from", T::Decimal, 3.5, Value(), "from 3.5"},
        {"currency 0 to 5", T::Currency, 0, 5, "to 5"},
        {"currency 5 to 0", T::Currency, 5, 0, "from 5"},
        {"currency both 0", T::Currency, 0, 0, std::nullopt},
        {"currency equal", T::Currency, 800, 800, "= 800"},
        {"currency keeps stored order", T::Currency, 300000, 200000, "300" + thousands() + " to 200" + thousands()},
        {"currency only to", T::Currency, Value(), 1500000, "to 1.5" + millions()},
        {"date with upper bound", T::Date, 2, 3, availability},
        {"date only from", T::Date, 0, Value(), "from 01.04.2025"},
        {"date in two months", T::Date, 2, Value(), "from 01.06.2025"},
        {"nothing at all", T::Integer, Value(), Value(), undefined},
        {"nothing at all, date", T::Date, Value(), Value(), availability},
        {"text bounds", T::None, "a", "b", undefined},
        {"mixed kinds", T::Integer, 1, "2", "from 1"},
        {"boolean has no range", T::Boolean, 1, 2, undefined},
    };
    for (const auto& c : cases) {
        auto formatted = rangeText(c.type, c.lower, c.upper);
        ASSERT_EQ(formatted.has_value(), c.text.has_value()) << c.what;
        if (c.text) {
            EXPECT_EQ(formatted->text, *c.text) << c.what;
        }
    }
}

TEST_F(DataValueRange, ScreenReadersGetThePlainAmounts) {
    auto formatted = rangeText(QMUIVCDataEntryValueTypes::Currency, 100000, 1000000);
    ASSERT_TRUE(formatted);
    EXPECT_EQ(formatted->text, "100" + thousands() + " to 1" + millions());
    EXPECT_EQ(formatted->accesibilityText, "100000 to 1000000");
    auto rooms = rangeText(QMUIVCDataEntryValueTypes::Decimal, 2.5, 4);
    EXPECT_EQ(rooms->text, rooms->accesibilityText);
}

TEST_F(DataValueRange, LocalizedLabelFormatsJoinTheirKeys) {
    class Price final : public QMUITextDataFormat {
        std::string localizableID() const override { return "price"; }
    } price;
    EXPECT_EQ(price.textDataFormatToIsGreater(), "CHF %@ – %@");
    EXPECT_EQ(price.textDataFormatOnlyFrom(), "ab CHF %@");
    auto formatted = QMUIDataValueRange(Value(), Value(2000)).formatAsText(QMUIVCDataEntryValueTypes::Currency, price);
    EXPECT_EQ(formatted->text, "bis CHF 2’000");
}

TEST_F(DataValueRange, PickerTextsReadBackByValueType) {
    using T = QMUIVCDataEntryValueTypes;
    EXPECT_EQ(pickerControllerValueTypeForText(T::Integer, "12"),
              (PickerControllerValueType<std::string>(PickerValueInt{12})));
    EXPECT_EQ(pickerControllerValueTypeForText(T::Integer, "Kein Minimum"),
              (PickerControllerValueType<std::string>(PickerValueNone{})));
    EXPECT_EQ(pickerControllerValueTypeForText(T::Decimal, "2.5"),
              (PickerControllerValueType<std::string>(PickerValueDecimal{2.5})));
    EXPECT_EQ(pickerControllerValueTypeForText(T::Decimal, "2,5"),
              (PickerControllerValueType<std::string>(PickerValueNone{})));
    EXPECT_EQ(pickerControllerValueTypeForText(T::Currency, "Kein Minimum"),
              (PickerControllerValueType<std::string>(PickerValueCurrency<std::string>{"Kein Minimum"})));
    EXPECT_EQ(pickerControllerValueTypeForText(T::Date, "01.05.2025"),
              (PickerControllerValueType<std::string>(PickerValueDate<std::string>{"01.05.2025"})));
    EXPECT_EQ(pickerControllerValueTypeForText(T::None, "x"),
              (PickerControllerValueType<std::string>(PickerValueString{"x"})));
    EXPECT_EQ(pickerControllerValueTypeForText(T::Integer, ""),
              (PickerControllerValueType<std::string>(PickerValueNone{})));
    EXPECT_EQ(pickerControllerValueTypeForText(T::Phone, "1"),
              (PickerControllerValueType<std::string>(PickerValueNone{})));

    EXPECT_EQ(pickerControllerValueType(T::Currency, Value(250000.0)),
              (PickerControllerValueType<std::int64_t>(PickerValueCurrency<std::int64_t>{250000})));
    EXPECT_EQ(pickerControllerValueType(T::None, Value(3)),
              (PickerControllerValueType<std::int64_t>(PickerValueNone{})));

    // The chosen text of a currency picker reads back as its amount.
    auto chosen = pickerControllerValueTypeForText(T::Currency, formatUsingAbbrevation(1500000));
    auto amount =
        mapPickerControllerValueType<std::int64_t>(chosen, [](const std::string& t) { return intFromAbbreviation(t); });
    EXPECT_EQ(amount, (PickerControllerValueType<std::int64_t>(PickerValueCurrency<std::int64_t>{1500000})));
    EXPECT_EQ(intFromAbbreviation("Kein Minimum"), 0);
}

// Amounts are abbreviated and read back in each of the application's languages, on a device
// whose regional format writes numbers unlike its language's locale (a French-speaking
// format under German texts, say): each amount is read in the locale that wrote it.
class AmountAbbreviation : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        prepareFormProcess(GetParam());
        foundation::Locale::setCurrent(foundation::Locale(std::string(GetParam()) == "fr" ? "de_CH" : "fr_CH"));
    }
};

TEST_P(AmountAbbreviation, WritesAndReadsBackInTheSameLocale) {
    const std::string decimalSeparator = foundation::Locale::current().decimalSeparator();
    const std::string grouping = decimalNumberFormatter().string(1000.0).value_or("?").substr(1, std::string::npos);
    EXPECT_EQ(formatUsingAbbrevation(99999), decimalNumberFormatter().string(99999.0).value());
    EXPECT_NE(formatUsingAbbrevation(99999), "99999");  // grouped
    EXPECT_EQ(formatUsingAbbrevation(100000), "100" + thousands());
    EXPECT_EQ(formatUsingAbbrevation(250000), "250" + thousands());
    EXPECT_EQ(formatUsingAbbrevation(999999), "1000" + thousands());
    EXPECT_EQ(formatUsingAbbrevation(1234567), "1" + decimalSeparator + "23" + millions());
    EXPECT_EQ(formatUsingAbbrevation(1500000), "1" + decimalSeparator + "5" + millions());
    EXPECT_EQ(formatUsingAbbrevation(0), "0");
    (void)grouping;

    for (std::int64_t amount : {std::int64_t{0}, std::int64_t{850}, std::int64_t{99999}, std::int64_t{100000},
                                std::int64_t{250000}, std::int64_t{1230000}, std::int64_t{1500000}}) {
        EXPECT_EQ(intFromAbbreviation(formatUsingAbbrevation(amount)), amount) << formatUsingAbbrevation(amount);
    }
    EXPECT_EQ(intFromAbbreviation(formatUsingAbbrevation(999999)), 1000000);
    EXPECT_EQ(intFromAbbreviation(formatUsingAbbrevation(1234567)), 1230000);
    EXPECT_EQ(intFromAbbreviation("1.5" + millions()), 1500000);  // the locale-free reading still works
    EXPECT_EQ(intFromAbbreviation(foundation::NSLocalizedString("search.picker.labelformat.nomin")), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, AmountAbbreviation, ::testing::Values("de", "fr", "it", "en"));
