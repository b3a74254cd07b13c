/*
 * Checks the calculator from typed amounts to finished result, without a screen. The form tests
 * load the shipped form, put two amounts into its rows and validate it into a small value struct,
 * which is also inspected after a refusal. The result tests write their own string table, run the
 * budget calculation and compare the titles, franc amounts and share text derived from the model.
 * The last tests call static helpers of the result table for footer height and share events.
 * Language and locale are process state, so each fixture sets them before its test body runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorForm.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorResult.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using namespace formtest;
using namespace qmuiviewcontrollers;

namespace {

/// Types the two amounts into the shipped form, as its cells do.
std::shared_ptr<QMUIVCFormConfiguration> calculatorFormWith(const Value& ownAssets, const Value& personIncome) {
    // A form that does not load is reported here and handed on as nullptr. Validation answers
    // false for that, so a case expecting a refusal would still match; the added failure is what
    // keeps the test from passing.
    auto form = loadAffordabilityCalculatorForm();
    if (!form) {
        ADD_FAILURE() << "the calculator's form does not load";
        return nullptr;
    }
    for (const auto& [name, value] : {std::pair{QMUIVCAffordabilityCalculatorFormRowNameOwnCapital, ownAssets},
                                      std::pair{QMUIVCAffordabilityCalculatorFormRowNamePersonIncome, personIncome}}) {
        auto row = form->findRowByName(std::string(name));
        // The row is marked as edited before its value is set, the same order the mail row gets
        // further down. The row itself is not checked for null, so both names must exist in the
        // form.
        row->setEdited(true);
        row->setRowValue(value);
    }
    return form;
}

}  // namespace

class AffordabilityCalculatorForm : public ::testing::Test {
protected:
    // Runs before each test, so the form is loaded in a process already prepared for "de".
    void SetUp() override { prepareFormProcess("de"); }
};

// The lower bound is 1 and belongs to the valid range: 1 passes and 0.9 fails, while 1.5 shows
// that fractions are accepted. Zero, negative and empty values fail too, and one bad amount is
// enough whichever row holds it.
TEST_F(AffordabilityCalculatorForm, CurrencyAmountsBelowOneFail) {
    struct Case {
        Value ownAssets;
        Value personIncome;
        bool valid;
    };
    const Case cases[] = {
        {200000, 150000, true},
        {1, 1, true},
        {Value(1.5), 150000, true},
        {0, 150000, false},
        {200000, 0, false},
        {Value(0.9), 150000, false},
        {Value(-5000), 150000, false},
        {Value(), 150000, false},
        {200000, Value(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ownAssets.description() + " / " + c.personIncome.description());
        // A new struct for each case, so amounts from an earlier case cannot satisfy the
        // comparisons below.
        QMUIVCAffordabilityCalculatorFormValues values;
        EXPECT_EQ(validateAffordabilityCalculatorForm(calculatorFormWith(c.ownAssets, c.personIncome), values),
                  c.valid);
        // The amounts are compared for valid cases only. These all hold numbers, so asDouble can
        // be dereferenced; the empty Value() of the last two cases could not be.
        if (c.valid) {
            EXPECT_EQ(values.ownAssets, *c.ownAssets.asDouble());
            EXPECT_EQ(values.personIncome, *c.personIncome.asDouble());
        }
    }
}

// Validation writes each amount as its row passes. With 200000 and 0.5 the struct ends as 200000
// and 0, its second member untouched, while the form's rows keep both typed values so that the
// user can correct them.
TEST_F(AffordabilityCalculatorForm, FailedValidationKeepsWhatTheUserTyped) {
    auto form = calculatorFormWith(200000, Value(0.5));
    QMUIVCAffordabilityCalculatorFormValues values;
    ASSERT_FALSE(validateAffordabilityCalculatorForm(form, values));
    // The own funds come first and had passed; the income had not.
    EXPECT_EQ(values.ownAssets, 200000);
    EXPECT_EQ(values.personIncome, 0);
    EXPECT_EQ(form->findRowByName("ownAssets")->rowValue(), Value(200000));
    EXPECT_EQ(form->findRowByName("personIncome")->rowValue(), Value(0.5));
}

TEST_F(AffordabilityCalculatorForm, MissingFormIsNoValidInput) {
    // Starting from 7 and 8 instead of zeros makes any write to the struct visible: without a form
    // both members must come back unchanged.
    QMUIVCAffordabilityCalculatorFormValues values{7, 8};
    EXPECT_FALSE(validateAffordabilityCalculatorForm(nullptr, values));
    EXPECT_EQ(values.ownAssets, 7);
    EXPECT_EQ(values.personIncome, 8);
}

// The mail row stands between the two amounts to show that validation follows row order and stops
// at the first failure. With a bad address, own assets are already stored as 100000 and the income
// is still 0. Once the address is corrected, a second call on the same form and struct stores
// 90000.
TEST_F(AffordabilityCalculatorForm, OtherRowsMustPassTheirOwnTest) {
    auto form = parse(formWithRows(Array{
        Value(Dict{{"Name", "ownAssets"}, {"CellType", "Field"}, {"ValueType", "Currency"}}),
        Value(Dict{{"Name", "mail"}, {"CellType", "Field"}, {"ValueType", "Email"}, {"Required", true}}),
        Value(Dict{{"Name", "personIncome"}, {"CellType", "Field"}, {"ValueType", "Currency"}}),
    }));
    // The rows are dereferenced from here on, so a form that did not parse has to end the test at
    // this point.
    ASSERT_NE(form, nullptr);
    form->findRowByName("ownAssets")->setRowValue(100000);
    form->findRowByName("personIncome")->setRowValue(90000);
    auto mail = form->findRowByName("mail");
    mail->setEdited(true);
    mail->setRowValue("no address");
    QMUIVCAffordabilityCalculatorFormValues values;
    EXPECT_FALSE(validateAffordabilityCalculatorForm(form, values));
    EXPECT_EQ(values.ownAssets, 100000);
    EXPECT_EQ(values.personIncome, 0);

    mail->setRowValue("someone@example.org");
    EXPECT_TRUE(validateAffordabilityCalculatorForm(form, values));
    EXPECT_EQ(values.personIncome, 90000);
}

// Validation keeps the fraction, 150000.9, and the conversion to whole francs happens only when
// the model is calculated, giving 150000 by cutting and not by rounding to 150001. For 1e30 the
// model holds the largest 64-bit signed integer, whose literal becomes 2^63 when read as a double.
TEST_F(AffordabilityCalculatorForm, FractionalAmountsAreTruncatedForTheResult) {
    QMUIVCAffordabilityCalculatorFormValues values;
    ASSERT_TRUE(validateAffordabilityCalculatorForm(calculatorFormWith(200000, Value(150000.9)), values));
    EXPECT_EQ(values.personIncome, 150000.9);
    auto model = calculateBuyingPriceForEnteredAmounts(values.personIncome, values.ownAssets);
    EXPECT_EQ(model->personIncome(), 150000);
    EXPECT_EQ(model->maximumBuyingPrice(), 918000);
    // Amounts past the integer range saturate instead of overflowing.
    EXPECT_EQ(calculateBuyingPriceForEnteredAmounts(1e30, 1)->personIncome(), 9223372036854775807.0);
}

// Gives the result tests a string table of their own, so the expected titles depend only on the
// entries written here. Keys without an entry come back as the key itself, which the tests use for
// the remaining titles.
class AffordabilityCalculatorResult : public ::testing::Test {
protected:
    void SetUp() override {
        // A main bundle whose two percentage titles carry their placeholder.
        const auto folder = quelmo::test::testHome() + "/ResultBundle";
        std::filesystem::create_directories(folder + "/en.lproj");
        std::ofstream strings(folder + "/en.lproj/Localizable.strings");
        // In these format strings %@ takes the percentage and %% prints one percent sign, so 21
        // gives "Own funds (21 %)".
        strings << "\"affordabilityCalculator.result.cell.maximumBuyingPrice.title\" = \"Price\";\n"
                   "\"affordabilityCalculator.result.cell.ownAssets.title\" = \"Own funds (%@ %%)\";\n"
                   "\"affordabilityCalculator.result.cell.buyingPriceMortgage.title\" = \"Mortgage (%@ %%)\";\n";
        // Closing flushes the stream, so the whole table is on disk before the main bundle is
        // pointed at the folder.
        strings.close();
        foundation::ProcessInfo::processInfo().setEnvironmentOverride(
            std::string(foundation::Bundle::mainBundleEnvironmentKey), folder);
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en-US"});
        // The language selects en.lproj, while the locale decides the number format, here the
        // comma in "CHF 727,000".
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
    }
};

// The amounts fit together: 151,000 of own funds and 576,000 of mortgage make the price of
// 727,000, and 21 % and 79 % make 100. In the second section 28,800, 5,800 and 5,100 add up to the
// leading 39,700.
TEST_F(AffordabilityCalculatorResult, TableShowsAmountsInFrancsAndPercentagesInTitles) {
    // Own funds 150500 count as 151000, but the percentage is of the amount entered (20.7 rounded).
    auto model = QMUIVCBudgetCalculator::calculateBuyingPrice(120000, 150500);
    auto titles = QMUIVCAffordabilityCalculatorResultTable::loadResultCellTitles(*model);
    auto contents = QMUIVCAffordabilityCalculatorResultTable::loadResultCellContent(*model);
    // Both sizes are asserted because the lines below index into the sections.
    ASSERT_EQ(titles.size(), 2u);
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(titles[0], (std::vector<std::string>{"Price", "Own funds (21 %)", "Mortgage (79 %)",
                                                   "affordabilityCalculator.result.cell.personIncome.title"}));
    EXPECT_EQ(titles[1][3], "affordabilityCalculator.result.cell.maintenanceCost.title");
    EXPECT_EQ(contents[0], (std::vector<std::string>{"CHF 727,000", "CHF 151,000", "CHF 576,000", "CHF 120,000"}));
    EXPECT_EQ(contents[1], (std::vector<std::string>{"CHF 39,700", "CHF 28,800", "CHF 5,800", "CHF 5,100"}));

    QMUIVCAffordabilityCalculatorResultModel result(titles, contents);
    auto items = QMUIVCAffordabilityCalculatorResultTable::buildUpActivityItemArray(result);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].starts_with("Price - CHF 727,000\nOwn funds (21 %) - CHF 151,000\n")) << items[0];
    EXPECT_TRUE(items[0].ends_with("affordabilityCalculator.result.cell.maintenanceCost.title - CHF 5,100\n"));
    // One line for each row, written as title, " - " and amount: two sections of four rows give
    // eight line breaks.
    EXPECT_EQ(std::count(items[0].begin(), items[0].end(), '\n'), 8);
}

// With own funds of 0 the placeholder is filled with nothing instead of "0", in both titles. The
// blank before the percent sign belongs to the format string and stays.
TEST_F(AffordabilityCalculatorResult, NoOwnFundsShowAnEmptyPercentage) {
    auto titles = QMUIVCAffordabilityCalculatorResultTable::loadResultCellTitles(
        *QMUIVCBudgetCalculator::calculateBuyingPrice(120000, 0));
    EXPECT_EQ(titles[0][1], "Own funds ( %)");
    EXPECT_EQ(titles[0][2], "Mortgage ( %)");
}

// The expected heights are the table height less 500, cut to whole points, and zero for tables of
// 500 or less. So 520.9 gives 20, 500.75 gives 0, and 400 gives 0 where an unsigned subtraction
// would wrap to a huge number.
TEST(AffordabilityCalculatorResultScreen, FooterFillsTheTableBelowItsRows) {
    struct Case {
        double tableHeight;
        unsigned long footer;
    };
    for (const auto& c : {Case{700, 200}, Case{400, 0}, Case{500, 0}, Case{500.75, 0}, Case{520.9, 20}}) {
        EXPECT_EQ(QMUIVCAffordabilityCalculatorResultTable::neededHightOfFooterToCoverRest(c.tableHeight), c.footer)
            << c.tableHeight;
    }
}

// The arguments are the chosen activity and whether it completed. No activity and no completion
// means the sheet was cancelled; an activity that did not complete reports nothing. Completed
// activities with a name of their own get it, others get the identifier appended without a
// separator, and a completed one without identifier ends in UNKNOWN.
TEST(AffordabilityCalculatorResultScreen, ShareSheetOutcomesReportTheirEvents) {
    using Table = QMUIVCAffordabilityCalculatorResultTable;
    EXPECT_EQ(Table::shareCompletionEvent(std::nullopt, false), "buyingPriceShareObjectCanc");
    EXPECT_EQ(Table::shareCompletionEvent(std::string(uikit::UIActivityTypeMail), false), std::nullopt);
    EXPECT_EQ(Table::shareCompletionEvent(std::string(uikit::UIActivityTypeMail), true), "buyingPriceShareObjectMail");
    EXPECT_EQ(Table::shareCompletionEvent(std::string(uikit::UIActivityTypeMessage), true),
              "buyingPriceShareObjectMessage");
    EXPECT_EQ(Table::shareCompletionEvent(std::string(uikit::UIActivityTypeCopyToPasteboard), true),
              "buyingPriceShareObjectCopy");
    EXPECT_EQ(Table::shareCompletionEvent(std::string("com.apple.UIKit.activity.AddToReadingList"), true),
              "buyingPriceShareObjectReadingList");
    EXPECT_EQ(Table::shareCompletionEvent(std::string("org.example.notes"), true),
              "buyingPriceShareObjectProgramorg.example.notes");
    EXPECT_EQ(Table::shareCompletionEvent(std::nullopt, true), "buyingPriceShareObjectProgramUNKNOWN");
}
