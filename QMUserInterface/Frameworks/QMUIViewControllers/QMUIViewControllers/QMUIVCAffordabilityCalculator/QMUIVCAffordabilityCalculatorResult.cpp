/*
 * Computes a buying price from the two entered amounts and turns the resulting model into display
 * strings: a table of titles, a table of amounts, and one text for sharing. Titles and amounts are
 * built by separate loaders and meet again by position alone, so both must list their rows in the
 * same order. The share text is made later, from a result model that already holds both tables.
 * Two helpers stand apart from this path: one works out the height of the table's footer, the
 * other names the event for a finished share sheet. The amount formatter is the one object kept
 * between calls, and both loaders demand the main thread.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorResult.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIAlertController.hpp"

namespace qmuiviewcontrollers {

namespace {

// Toward zero, saturated at the 64-bit range; no number counts as 0.
std::int64_t affordabilityWholeAmount(double amount) {
    // NaN compares false with everything, so it would slip through both range checks below and
    // reach the cast, which is undefined for it.
    if (std::isnan(amount)) return 0;
    // As a double this literal rounds up to 2^63, the first value that no longer fits. With `>=`
    // that value and infinity saturate, while the next smaller double still casts exactly.
    if (amount >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (amount <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(amount);
}

std::string affordabilityLocalizedText(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    // Without a main bundle the key itself serves as the text.
    return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

// The whole percentage as "%d"; the empty text when there is none.
std::string affordabilityPercentText(const std::optional<double>& percent) {
    if (!percent || !std::isfinite(*percent)) return "";
    const double rounded = std::round(*percent);
    // The range is tested after rounding, because rounding can leave it: 2147483647.4 becomes
    // 2147483647 and fits, 2147483647.5 becomes 2147483648 and would make the cast undefined.
    // Halves round away from zero, so 19.5 shows as 20.
    if (rounded > std::numeric_limits<std::int32_t>::max() || rounded < std::numeric_limits<std::int32_t>::min()) {
        return "";
    }
    return std::to_string(static_cast<std::int32_t>(rounded));
}

std::string affordabilityTitleWithPercent(std::string_view key, const std::optional<double>& percent) {
    // The localized title is itself the format. A missing percentage still passes one argument,
    // the empty text, so the argument count stays the same in both cases.
    return foundation::stringWithFormatOrPlainText(affordabilityLocalizedText(key),
                                                   {affordabilityPercentText(percent)});
}

}  // namespace

// Both parameters are plain doubles, so swapped arguments would compile unnoticed. Income comes
// first here and in the call it forwards to.
std::shared_ptr<QMUIVCBuyingPriceModel> calculateBuyingPriceForEnteredAmounts(double personIncome, double ownAssets) {
    return QMUIVCBudgetCalculator::calculateBuyingPrice(affordabilityWholeAmount(personIncome),
                                                        affordabilityWholeAmount(ownAssets));
}

// The static is initialised once, even if two threads arrive together, and the lambda finishes
// configuring the formatter before anyone receives it. The locale is read at that first call and
// not set again here.
const foundation::NumberFormatter& QMUIVCAffordabilityCalculatorResultTable::amountFormatter() {
    // Never destroyed: shared by every result screen of the process.
    static const foundation::NumberFormatter* const formatter = [] {
        auto* made = new foundation::NumberFormatter();
        made->setLocale(foundation::Locale::current());
        made->setNumberStyle(foundation::NumberFormatter::Style::decimalStyle);
        made->setMaximumFractionDigits(0);
        return made;
    }();
    return *formatter;
}

std::string QMUIVCAffordabilityCalculatorResultTable::format(double amount, const foundation::NumberFormatter& with) {
    // The currency prefix is fixed text; the formatter's locale shapes just the number. If the
    // formatter yields nothing, the cell reads "CHF " alone.
    return "CHF " + with.string(amount).value_or("");
}

std::vector<std::vector<std::string>> QMUIVCAffordabilityCalculatorResultTable::loadResultCellTitles(
    const QMUIVCBuyingPriceModel& model) {
    foundation::dispatchPreconditionOnMain("QMUIVCAffordabilityCalculatorResult");
    return {
        {
            affordabilityLocalizedText("affordabilityCalculator.result.cell.maximumBuyingPrice.title"),
            affordabilityTitleWithPercent("affordabilityCalculator.result.cell.ownAssets.title",
                                          model.ownAssetsInPercentOfMaximumBuyingPrice()),
            affordabilityTitleWithPercent("affordabilityCalculator.result.cell.buyingPriceMortgage.title",
                                          model.buyingPriceMortgageInPercentOfMaximumBuyingPrice()),
            affordabilityLocalizedText("affordabilityCalculator.result.cell.personIncome.title"),
        },
        {
            affordabilityLocalizedText("affordabilityCalculator.result.cell.totalLivingCostPerYear.title"),
            affordabilityLocalizedText("affordabilityCalculator.result.cell.mortgageInterest.title"),
            affordabilityLocalizedText("affordabilityCalculator.result.cell.amortisationCost.title"),
            affordabilityLocalizedText("affordabilityCalculator.result.cell.maintenanceCost.title"),
        },
    };
}

std::vector<std::vector<std::string>> QMUIVCAffordabilityCalculatorResultTable::loadResultCellContent(
    const QMUIVCBuyingPriceModel& model) {
    foundation::dispatchPreconditionOnMain("QMUIVCAffordabilityCalculatorResult");
    const auto& formatter = amountFormatter();
    // Same order as loadResultCellTitles. Moving a row in one loader and not in the other would
    // put an amount beside the wrong title, with no error.
    return {
        {format(model.maximumBuyingPrice(), formatter), format(model.ownAssets(), formatter),
         format(model.buyingPriceMortgage(), formatter), format(model.personIncome(), formatter)},
        {format(model.totalLivingCostPerYear(), formatter), format(model.mortgageInterest(), formatter),
         format(model.amortisationCost(), formatter), format(model.maintenanceCost(), formatter)},
    };
}

std::vector<std::string> QMUIVCAffordabilityCalculatorResultTable::buildUpActivityItemArray(
    const QMUIVCAffordabilityCalculatorResultModel& model) {
    std::string text;
    const auto& titles = model.resultAllCellTitles();
    const auto& contents = model.resultAllCellContent();
    // The shorter of the two tables sets the limit at both levels, so a title without an amount,
    // or the reverse, is dropped instead of being read out of bounds.
    for (std::size_t section = 0; section < titles.size() && section < contents.size(); ++section) {
        for (std::size_t row = 0; row < titles[section].size() && row < contents[section].size(); ++row) {
            text += titles[section][row] + " - " + contents[section][row] + "\n";
        }
    }
    // One item in any case: with no cells the vector still holds a single empty text.
    return {text};
}

unsigned long QMUIVCAffordabilityCalculatorResultTable::neededHightOfFooterToCoverRest(double tableViewHeight) {
    // A table 800 points high leaves 800 - 20 - 480 = 300 for the footer; one of 500 points or
    // less leaves 0.
    const double rest = tableViewHeight - 20 - static_cast<double>(estimatedHeighTableView());
    // Written as a negation so that NaN also ends here; `rest <= 0` would be false for it and let
    // it through to the cast.
    if (!(rest > 0)) return 0;
    // unsigned long has 32 bits on some platforms; this limit keeps the cast defined there too.
    if (rest >= 4294967295.0) return 4294967295ul;
    return static_cast<unsigned long>(rest);
}

std::optional<std::string> QMUIVCAffordabilityCalculatorResultTable::shareCompletionEvent(
    const std::optional<std::string>& activityType, bool completed) {
    if (!completed) {
        if (activityType) return std::nullopt;
        return std::string("buyingPriceShareObjectCanc");
    }
    // Has to come before the lookup, which dereferences the activity type.
    if (!activityType) return std::string("buyingPriceShareObjectProgramUNKNOWN");
    // The platform's activity types of the channels the calculator names.
    static constexpr std::pair<std::string_view, std::string_view> kShareChannelEvents[] = {
        {uikit::UIActivityTypeMessage, "buyingPriceShareObjectMessage"},
        {uikit::UIActivityTypeMail, "buyingPriceShareObjectMail"},
        {"com.apple.UIKit.activity.PostToFacebook", "buyingPriceShareObjectFacebook"},
        {"com.apple.UIKit.activity.PostToTwitter", "buyingPriceShareObjectTwitter"},
        {uikit::UIActivityTypeCopyToPasteboard, "buyingPriceShareObjectCopy"},
        {"com.apple.UIKit.activity.AddToReadingList", "buyingPriceShareObjectReadingList"},
    };
    for (const auto& [type, event] : kShareChannelEvents) {
        if (*activityType == type) return std::string(event);
    }
    // A channel outside the table is reported by its full identifier, joined without a separator:
    // "com.example.app" gives "buyingPriceShareObjectProgramcom.example.app".
    return "buyingPriceShareObjectProgram" + *activityType;
}

}  // namespace qmuiviewcontrollers
