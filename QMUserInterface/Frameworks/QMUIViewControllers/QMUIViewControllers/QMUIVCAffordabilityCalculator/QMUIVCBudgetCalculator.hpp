#pragma once
// The arithmetic of the affordability calculator: the highest price a household
// can afford with its yearly gross income and its own funds, and the yearly and
// monthly cost of a given price. Amounts are whole currency units, percentages
// percent values (33 means 33 %). Every step is a double operation in a fixed
// order: the rounding steps make the last bit visible, so the order is part of
// the result.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"

namespace qmuiviewcontrollers {

/// The affordable price and its yearly cost.
class QMUIVCBuyingPriceModel {
public:
    QMUIVCBuyingPriceModel(double withPersonIncome, double ownAssets)
        : personIncome_(withPersonIncome), ownAssets_(ownAssets) {}

    /// Yearly gross income, as passed in.
    double personIncome() const { return personIncome_; }
    /// Own funds, rounded up to a multiple of 1000.
    double ownAssets() const { return ownAssets_; }

    double buyingPrice() const { return buyingPrice_; }
    void setBuyingPrice(double value) { buyingPrice_ = value; }
    /// The lower of the own-funds and the income limit (equal to buyingPrice).
    double maximumBuyingPrice() const { return maximumBuyingPrice_; }
    void setMaximumBuyingPrice(double value) { maximumBuyingPrice_ = value; }
    /// The mortgage needed, never below 0.
    double buyingPriceMortgage() const { return buyingPriceMortgage_; }
    void setBuyingPriceMortgage(double value) { buyingPriceMortgage_ = value; }
    /// Yearly interest at 5 %.
    double mortgageInterest() const { return mortgageInterest_; }
    void setMortgageInterest(double value) { mortgageInterest_ = value; }
    /// Yearly amortisation at 1 %, in whole hundreds.
    double amortisationCost() const { return amortisationCost_; }
    void setAmortisationCost(double value) { amortisationCost_ = value; }
    /// Yearly maintenance at 0.7 % of the price, in whole hundreds.
    double maintenanceCost() const { return maintenanceCost_; }
    void setMaintenanceCost(double value) { maintenanceCost_ = value; }
    double totalLivingCostPerYear() const { return totalLivingCostPerYear_; }
    void setTotalLivingCostPerYear(double value) { totalLivingCostPerYear_ = value; }
    /// Own funds as entered in percent of the price; absent when the price is 0 (no own funds),
    /// where the quotient would be no number.
    std::optional<double> ownAssetsInPercentOfMaximumBuyingPrice() const {
        return ownAssetsInPercentOfMaximumBuyingPrice_;
    }
    void setOwnAssetsInPercentOfMaximumBuyingPrice(std::optional<double> value) {
        ownAssetsInPercentOfMaximumBuyingPrice_ = value;
    }
    /// The mortgage (before it is limited to 0) in percent of the price; absent as above.
    std::optional<double> buyingPriceMortgageInPercentOfMaximumBuyingPrice() const {
        return buyingPriceMortgageInPercentOfMaximumBuyingPrice_;
    }
    void setBuyingPriceMortgageInPercentOfMaximumBuyingPrice(std::optional<double> value) {
        buyingPriceMortgageInPercentOfMaximumBuyingPrice_ = value;
    }

private:
    double personIncome_;
    double ownAssets_;
    double buyingPrice_ = 0;
    double maximumBuyingPrice_ = 0;
    double buyingPriceMortgage_ = 0;
    double mortgageInterest_ = 0;
    double amortisationCost_ = 0;
    double maintenanceCost_ = 0;
    double totalLivingCostPerYear_ = 0;
    std::optional<double> ownAssetsInPercentOfMaximumBuyingPrice_ = 0.0;
    std::optional<double> buyingPriceMortgageInPercentOfMaximumBuyingPrice_ = 0.0;
};

/// The yearly and monthly cost of a given price, split into a first and a second mortgage.
/// The inputs are fixed at creation; the results are written by the calculator.
struct QMUIVCFinanceCostModel {
    QMUIVCFinanceCostModel(double withBuyingPrice, double personIncome, double ownAssets,
                           double firstMortgageInterestPercentage, double secondMortgageInterestPercentage)
        : buyingPrice(withBuyingPrice),
          personIncome(personIncome),
          ownAssets(ownAssets),
          firstMortgageInterestPercentage(firstMortgageInterestPercentage),
          secondMortgageInterestPercentage(secondMortgageInterestPercentage) {}

    const double buyingPrice;
    const double personIncome;
    const double ownAssets;
    const double firstMortgageInterestPercentage;
    const double secondMortgageInterestPercentage;

    double mortgage = 0;
    double firstMortgage = 0;
    double firstMortgageInterest = 0;
    double secondMortgage = 0;
    double secondMortgageInterest = 0;
    double amortisationCosts = 0;
    double additionalCosts = 0;
    double totalCostsPerYear = 0;
    double totalCostsPerMonth = 0;
    /// Yearly costs in percent of income, rounded; absent for an income of 0.
    std::optional<double> incomeWeightPercentage = 0.0;
    bool isIncomeWeightPercentageTooHigh = false;
    double mortgageInterestRealistic = 0;
    double totalCostsPerYearRealistic = 0;
    double totalCostPerMonthRealistic = 0;
    /// Realistic yearly costs in percent of income, not rounded; absent for an income of 0.
    std::optional<double> incomeWeightPercentageRealistic = 0.0;
    bool isIncomeWeightPercentageRealisticTooHigh = false;
};

enum class QMUIVCFinanceCostModelError : long { notEnoughIncome = 0 };

/// The finance-cost calculation's failure.
class QMUIVCFinanceCostError final : public foundation::Error {
public:
    explicit QMUIVCFinanceCostError(QMUIVCFinanceCostModelError reason) : reason_(reason) {}
    QMUIVCFinanceCostModelError reason() const { return reason_; }
    /// "QMUIViewControllers.QMUIVCFinanceCostModelError".
    std::string domain() const override;
    long code() const override { return static_cast<long>(reason_); }
    std::string localizedDescription() const override;

private:
    QMUIVCFinanceCostModelError reason_;
};

/// The texts of the result table, indexed by section and then by row; both lists have the same shape.
class QMUIVCAffordabilityCalculatorResultModel {
public:
    QMUIVCAffordabilityCalculatorResultModel(std::vector<std::vector<std::string>> titles,
                                             std::vector<std::vector<std::string>> contents)
        : resultAllCellTitles_(std::move(titles)), resultAllCellContent_(std::move(contents)) {}

    const std::vector<std::vector<std::string>>& resultAllCellTitles() const { return resultAllCellTitles_; }
    const std::vector<std::vector<std::string>>& resultAllCellContent() const { return resultAllCellContent_; }

private:
    std::vector<std::vector<std::string>> resultAllCellTitles_;
    std::vector<std::vector<std::string>> resultAllCellContent_;
};

class QMUIVCBudgetCalculator {
public:
    /// The highest affordable price for the income and own funds: own funds must cover 20 % of the
    /// price, and interest (5 %), amortisation (1 %) of the mortgage and maintenance (0.7 %) of the
    /// price may take at most 33 % of the income. Never fails.
    static std::shared_ptr<QMUIVCBuyingPriceModel> calculateBuyingPrice(std::int64_t forIncome, std::int64_t ownAssets);

    /// The cost of `forBuyingPrice` with the two interest rates (percent): the first mortgage covers
    /// up to 66 % of the price, the rest becomes a second mortgage once it exceeds 10000. Fails with
    /// notEnoughIncome when the income is below the yearly total (equal is accepted). The log line
    /// of that failure holds neither the income nor the own funds.
    static foundation::Result<std::shared_ptr<QMUIVCFinanceCostModel>> calculateFinanceCost(
        std::int64_t forBuyingPrice, std::int64_t fromIncome, std::int64_t ownAssets,
        double firstMortgageInterestPercentage, double secondMortgageInterestPercentage);
};

}  // namespace qmuiviewcontrollers
