#include <gtest/gtest.h>

#include <cmath>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCBudgetCalculator.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using qmuiviewcontrollers::QMUIVCBudgetCalculator;
using qmuiviewcontrollers::QMUIVCFinanceCostError;
using qmuiviewcontrollers::QMUIVCFinanceCostModelError;

namespace {

struct BuyingPriceCase {
    std::int64_t income;
    std::int64_t ownAssets;
    double roundedOwnAssets;
    double price;
    double mortgage;
    double interest;
    double amortisation;
    double maintenance;
    double ownAssetsPercent;
    double mortgagePercent;
};

}  // namespace

TEST(BuyingPrice, WorkedValuesOfBothLimits) {
    const BuyingPriceCase cases[] = {
        // The income limit is the lower one.
        {150000, 200000, 200000, 918000, 718000, 35900, 7200, 6400, 22, 78},
        // The own-funds limit (500000) wins over the income limit (583000).
        {100000, 100000, 100000, 500000, 400000, 20000, 4000, 3500, 20, 80},
        // Own funds round up to 151000, but the percentage uses the 150500 entered.
        {120000, 150500, 151000, 727000, 576000, 28800, 5800, 5100, 21, 79},
        // The income limit is below the own funds: no mortgage, and the percentages show why.
        {20000, 1000000, 1000000, 995000, 0, 0, 0, 7000, 101, -1},
        // One unit of own funds counts as 1000; amortisation and maintenance are whole hundreds.
        {100000, 1, 1000, 5000, 4000, 200, 0, 0, 0, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "income " << c.income << ", own funds " << c.ownAssets);
        auto model = QMUIVCBudgetCalculator::calculateBuyingPrice(c.income, c.ownAssets);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->personIncome(), static_cast<double>(c.income));
        EXPECT_EQ(model->ownAssets(), c.roundedOwnAssets);
        EXPECT_EQ(model->buyingPrice(), c.price);
        EXPECT_EQ(model->maximumBuyingPrice(), c.price);
        EXPECT_EQ(model->buyingPriceMortgage(), c.mortgage);
        EXPECT_EQ(model->mortgageInterest(), c.interest);
        EXPECT_EQ(model->amortisationCost(), c.amortisation);
        EXPECT_EQ(model->maintenanceCost(), c.maintenance);
        EXPECT_EQ(model->totalLivingCostPerYear(), c.interest + c.amortisation + c.maintenance);
        EXPECT_EQ(model->ownAssetsInPercentOfMaximumBuyingPrice(), c.ownAssetsPercent);
        EXPECT_EQ(model->buyingPriceMortgageInPercentOfMaximumBuyingPrice(), c.mortgagePercent);
    }
}

TEST(BuyingPrice, IncomeLimitUsesTheSummedRateToTheLastBit) {
    // (A x 0.060000000000000005 + I x 0.33) / 0.067 lands just above a whole thousand here, where
    // the plain 0.06 lands on it: the limit is one step of 1000 higher.
    const double summed = 0.05 + 0.01;
    ASSERT_NE(summed, 0.06);
    bool found = false;
    for (std::int64_t assets = 1000; assets <= 2000000 && !found; assets += 1000) {
        for (std::int64_t income = 10000; income <= 300000 && !found; income += 1000) {
            const double a = static_cast<double>(assets);
            const double i = static_cast<double>(income);
            const double withSum = std::ceil(((a * summed) + (i * 0.33)) / 0.067 / 1000) * 1000;
            const double withPlain = std::ceil(((a * 0.06) + (i * 0.33)) / 0.067 / 1000) * 1000;
            const double byOwnFunds = std::ceil(a / 0.2 / 1000) * 1000;
            if (withSum == withPlain || withSum >= byOwnFunds) continue;
            found = true;
            EXPECT_EQ(QMUIVCBudgetCalculator::calculateBuyingPrice(income, assets)->maximumBuyingPrice(), withSum)
                << "income " << income << ", own funds " << assets;
        }
    }
    EXPECT_TRUE(found) << "no amounts where the last bit of the rate decides the limit";
}

TEST(BuyingPrice, ZeroOwnFundsGiveNoPercentageRatherThanNoNumber) {
    for (std::int64_t income : {std::int64_t{0}, std::int64_t{120000}}) {
        SCOPED_TRACE(income);
        auto model = QMUIVCBudgetCalculator::calculateBuyingPrice(income, 0);
        // Own funds must cover a fifth of the price: without them the price is 0.
        EXPECT_EQ(model->maximumBuyingPrice(), 0);
        EXPECT_EQ(model->buyingPriceMortgage(), 0);
        EXPECT_EQ(model->totalLivingCostPerYear(), 0);
        EXPECT_FALSE(model->ownAssetsInPercentOfMaximumBuyingPrice().has_value());
        EXPECT_FALSE(model->buyingPriceMortgageInPercentOfMaximumBuyingPrice().has_value());
    }
}

TEST(FinanceCost, WorkedValuesWithASecondMortgage) {
    auto result = QMUIVCBudgetCalculator::calculateFinanceCost(1000000, 150000, 200000, 1, 2);
    ASSERT_TRUE(result.ok());
    const auto& cost = *result.value();
    EXPECT_EQ(cost.mortgage, 800000);
    EXPECT_EQ(cost.firstMortgage, 660000);
    EXPECT_EQ(cost.secondMortgage, 140000);
    EXPECT_EQ(cost.firstMortgageInterest, 6600);
    EXPECT_EQ(cost.secondMortgageInterest, 2800);
    EXPECT_EQ(cost.amortisationCosts, 8000);
    EXPECT_EQ(cost.additionalCosts, 7000);
    EXPECT_EQ(cost.totalCostsPerYear, 24400);
    EXPECT_EQ(cost.totalCostsPerMonth, 2033);
    EXPECT_EQ(cost.incomeWeightPercentage, 16);
    EXPECT_FALSE(cost.isIncomeWeightPercentageTooHigh);
    EXPECT_EQ(cost.mortgageInterestRealistic, 40000);
    EXPECT_EQ(cost.totalCostsPerYearRealistic, 55000);
    EXPECT_EQ(cost.totalCostPerMonthRealistic, 4583);
    EXPECT_DOUBLE_EQ(*cost.incomeWeightPercentageRealistic, 55000.0 * 100 / 150000);
    EXPECT_TRUE(cost.isIncomeWeightPercentageRealisticTooHigh);

    auto tight = QMUIVCBudgetCalculator::calculateFinanceCost(1000000, 40000, 200000, 1, 2);
    ASSERT_TRUE(tight.ok());
    EXPECT_EQ(tight.value()->incomeWeightPercentage, 61);
    EXPECT_TRUE(tight.value()->isIncomeWeightPercentageTooHigh);
}

TEST(FinanceCost, SecondMortgageOnlyAboveTenThousandOverTheFirst) {
    // Price 100000: the first mortgage may cover 66000, so a mortgage of 76000 stays one.
    auto single = QMUIVCBudgetCalculator::calculateFinanceCost(100000, 100000, 24000, 1, 2);
    ASSERT_TRUE(single.ok());
    EXPECT_EQ(single.value()->mortgage, 76000);
    EXPECT_EQ(single.value()->firstMortgage, 76000);
    EXPECT_EQ(single.value()->secondMortgage, 0);
    EXPECT_EQ(single.value()->secondMortgageInterest, 0);

    auto split = QMUIVCBudgetCalculator::calculateFinanceCost(100000, 100000, 23999, 1, 2);
    ASSERT_TRUE(split.ok());
    EXPECT_EQ(split.value()->firstMortgage, 66000);
    EXPECT_EQ(split.value()->secondMortgage, 10001);
    EXPECT_EQ(split.value()->secondMortgageInterest, 200);
}

TEST(FinanceCost, IncomeEqualToTheYearlyTotalPassesAndOneLessFailsWithoutLoggingTheFigures) {
    auto log = formtest::CapturedFormLog::install();
    auto equal = QMUIVCBudgetCalculator::calculateFinanceCost(1000000, 24400, 200000, 1, 2);
    ASSERT_TRUE(equal.ok());
    EXPECT_EQ(equal.value()->incomeWeightPercentage, 100);

    auto below = QMUIVCBudgetCalculator::calculateFinanceCost(1000000, 24399, 200000, 1, 2);
    ASSERT_FALSE(below.ok());
    auto error = std::dynamic_pointer_cast<const QMUIVCFinanceCostError>(below.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->reason(), QMUIVCFinanceCostModelError::notEnoughIncome);
    ASSERT_TRUE(log->waitFor("Not enough income"));
    for (const char* figure : {"24399", "24400", "200000"}) EXPECT_FALSE(log->contains(figure)) << figure;
}

TEST(FinanceCost, RealisticShareIsNotRoundedBeforeTheThreshold) {
    // Equal rates of 5 % and one mortgage: the ordinary and the realistic totals are both 3841,
    // 33.4 % of the income; only the ordinary share is rounded (to 33) before the comparison.
    auto result = QMUIVCBudgetCalculator::calculateFinanceCost(103000, 11500, 51000, 5, 5);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value()->totalCostsPerYear, 3841);
    EXPECT_EQ(result.value()->totalCostsPerYearRealistic, 3841);
    EXPECT_EQ(result.value()->incomeWeightPercentage, 33);
    EXPECT_FALSE(result.value()->isIncomeWeightPercentageTooHigh);
    EXPECT_DOUBLE_EQ(*result.value()->incomeWeightPercentageRealistic, 33.4);
    EXPECT_TRUE(result.value()->isIncomeWeightPercentageRealisticTooHigh);
}

TEST(FinanceCost, ZeroIncomeWithNothingToPayGivesNoShare) {
    auto result = QMUIVCBudgetCalculator::calculateFinanceCost(0, 0, 0, 1, 2);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value()->totalCostsPerYear, 0);
    EXPECT_FALSE(result.value()->incomeWeightPercentage.has_value());
    EXPECT_FALSE(result.value()->incomeWeightPercentageRealistic.has_value());
    EXPECT_FALSE(result.value()->isIncomeWeightPercentageTooHigh);
    EXPECT_FALSE(result.value()->isIncomeWeightPercentageRealisticTooHigh);

    EXPECT_FALSE(QMUIVCBudgetCalculator::calculateFinanceCost(500000, 0, 100000, 1, 2).ok());
}
