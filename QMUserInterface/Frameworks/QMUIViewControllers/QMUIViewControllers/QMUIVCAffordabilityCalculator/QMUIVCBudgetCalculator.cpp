#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCBudgetCalculator.hpp"

#include <cmath>

#include "QMCore/Classes/QMCLog.hpp"

namespace qmuiviewcontrollers {

namespace {

// Halves away from zero.
double budgetRoundedToNearest(double value) { return std::round(value); }
double budgetRoundedUp(double value) { return std::ceil(value); }

}  // namespace

std::string QMUIVCFinanceCostError::domain() const { return "QMUIViewControllers.QMUIVCFinanceCostModelError"; }

std::string QMUIVCFinanceCostError::localizedDescription() const {
    return "The income does not cover the yearly costs.";
}

std::shared_ptr<QMUIVCBuyingPriceModel> QMUIVCBudgetCalculator::calculateBuyingPrice(std::int64_t forIncome,
                                                                                     std::int64_t ownAssets) {
    const double income = static_cast<double>(forIncome);
    const double enteredAssets = static_cast<double>(ownAssets);

    const double assets = budgetRoundedUp(enteredAssets / 1000) * 1000;
    auto model = std::make_shared<QMUIVCBuyingPriceModel>(income, assets);

    const double priceByOwnFunds = budgetRoundedUp(assets / 0.2 / 1000) * 1000;
    // Interest and amortisation of the mortgage, summed in double precision: 0.060000000000000005,
    // one unit in the last place above 0.06; the income limit depends on that bit.
    constexpr double interestAndAmortisationRate = 0.05 + 0.01;
    static_assert(interestAndAmortisationRate != 0.06);
    const double priceByIncome =
        budgetRoundedUp(((assets * interestAndAmortisationRate) + (income * 0.33)) / 0.067 / 1000) * 1000;

    const double maximum = priceByOwnFunds < priceByIncome ? priceByOwnFunds : priceByIncome;
    model->setMaximumBuyingPrice(maximum);
    model->setBuyingPrice(maximum);

    const double difference = model->buyingPrice() - assets;
    model->setBuyingPriceMortgage(difference < 0 ? 0 : difference);
    model->setMortgageInterest(budgetRoundedToNearest(model->buyingPriceMortgage() * 5 / 100));
    model->setAmortisationCost(budgetRoundedToNearest(model->buyingPriceMortgage() * 0.01 / 100) * 100);
    model->setMaintenanceCost(budgetRoundedToNearest(model->buyingPrice() * 0.007 / 100) * 100);
    model->setTotalLivingCostPerYear(model->mortgageInterest() + model->amortisationCost() + model->maintenanceCost());

    // Without own funds the price is 0: there is no share of it to show.
    if (maximum == 0) {
        model->setOwnAssetsInPercentOfMaximumBuyingPrice(std::nullopt);
        model->setBuyingPriceMortgageInPercentOfMaximumBuyingPrice(std::nullopt);
    } else {
        model->setOwnAssetsInPercentOfMaximumBuyingPrice(budgetRoundedToNearest(enteredAssets / maximum * 100));
        model->setBuyingPriceMortgageInPercentOfMaximumBuyingPrice(budgetRoundedToNearest(difference / maximum * 100));
    }
    return model;
}

foundation::Result<std::shared_ptr<QMUIVCFinanceCostModel>> QMUIVCBudgetCalculator::calculateFinanceCost(
    std::int64_t forBuyingPrice, std::int64_t fromIncome, std::int64_t ownAssets,
    double firstMortgageInterestPercentage, double secondMortgageInterestPercentage) {
    const double price = static_cast<double>(forBuyingPrice);
    const double income = static_cast<double>(fromIncome);
    auto model =
        std::make_shared<QMUIVCFinanceCostModel>(price, income, static_cast<double>(ownAssets),
                                                 firstMortgageInterestPercentage, secondMortgageInterestPercentage);

    model->mortgage = price - model->ownAssets;
    model->firstMortgage = price * 0.66;
    if (model->mortgage <= model->firstMortgage + 10000) {
        model->firstMortgage = model->mortgage;
        model->secondMortgage = 0;
    } else {
        model->secondMortgage = model->mortgage - model->firstMortgage;
    }
    model->firstMortgageInterest = budgetRoundedToNearest(model->firstMortgage * firstMortgageInterestPercentage / 100);
    model->secondMortgageInterest =
        budgetRoundedToNearest(model->secondMortgage * secondMortgageInterestPercentage / 100);
    model->amortisationCosts = budgetRoundedToNearest(model->mortgage * 0.01);
    model->additionalCosts = budgetRoundedToNearest(price * 0.007);
    model->totalCostsPerYear = model->firstMortgageInterest + model->secondMortgageInterest + model->amortisationCosts +
                               model->additionalCosts;

    if (income < model->totalCostsPerYear) {
        // Income and own funds are the user's private figures: the line names neither.
        qmcore::logError("Not enough income: totalCostPerYear should be less than personIncome.");
        return foundation::Result<std::shared_ptr<QMUIVCFinanceCostModel>>::failure(
            std::make_shared<QMUIVCFinanceCostError>(QMUIVCFinanceCostModelError::notEnoughIncome));
    }

    model->totalCostsPerMonth = budgetRoundedToNearest(model->totalCostsPerYear / 12);
    model->mortgageInterestRealistic = budgetRoundedToNearest(model->mortgage * 5 / 100);
    model->totalCostsPerYearRealistic =
        model->mortgageInterestRealistic + model->amortisationCosts + model->additionalCosts;
    model->totalCostPerMonthRealistic = budgetRoundedToNearest(model->totalCostsPerYearRealistic / 12);
    // An income of 0 passes only with nothing to pay, and 0 of 0 is no share.
    if (income == 0) {
        model->incomeWeightPercentage = std::nullopt;
        model->incomeWeightPercentageRealistic = std::nullopt;
        return model;
    }
    const double weight = budgetRoundedToNearest(model->totalCostsPerYear * 100 / income);
    model->incomeWeightPercentage = weight;
    model->isIncomeWeightPercentageTooHigh = weight > 33;
    const double realisticWeight = model->totalCostsPerYearRealistic * 100 / income;
    model->incomeWeightPercentageRealistic = realisticWeight;
    model->isIncomeWeightPercentageRealisticTooHigh = realisticWeight > 33;
    return model;
}

}  // namespace qmuiviewcontrollers
