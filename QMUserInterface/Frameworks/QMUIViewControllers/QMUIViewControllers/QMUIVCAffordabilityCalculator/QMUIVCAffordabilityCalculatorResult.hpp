#pragma once
// What the calculator's result screen shows and shares: the buying price of the
// amounts entered, the 2 x 4 table of titles and "CHF" amounts, and the shared
// text. Titles are localisation keys of the main bundle's default table; the two
// percentage titles take the whole percentage as their one text argument. Main
// thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NumberFormatter.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCBudgetCalculator.hpp"

namespace qmuiviewcontrollers {

/// The buying price for the amounts as entered, each truncated toward zero to a whole number
/// (an income of 150000.9 counts as 150000); amounts beyond the 64-bit range saturate.
std::shared_ptr<QMUIVCBuyingPriceModel> calculateBuyingPriceForEnteredAmounts(double personIncome, double ownAssets);

/// The cells of the result screen, built for its table and its share sheet.
class QMUIVCAffordabilityCalculatorResultTable {
public:
    /// The process's amount formatter: current locale, decimal style, no fraction digits; made on
    /// first use.
    static const foundation::NumberFormatter& amountFormatter();
    /// "CHF " and the amount as `with` writes it.
    static std::string format(double amount, const foundation::NumberFormatter& with);

    /// Two sections of four titles: price, own funds (with their percentage), mortgage (with its
    /// percentage), income; yearly total, interest, amortisation, maintenance. A percentage that
    /// is absent (no price) is the empty text.
    static std::vector<std::vector<std::string>> loadResultCellTitles(const QMUIVCBuyingPriceModel& model);
    /// The amounts of the same cells, written by format with the process's formatter.
    static std::vector<std::vector<std::string>> loadResultCellContent(const QMUIVCBuyingPriceModel& model);
    /// The items to share: one text with a line "<title> - <value>" per cell, section 0 first.
    static std::vector<std::string> buildUpActivityItemArray(const QMUIVCAffordabilityCalculatorResultModel& model);

    /// The height the table's rows are laid out for.
    static unsigned long estimatedHeighTableView() { return 480; }
    /// The footer of section 1 that fills a taller table below its rows: the table's height less
    /// the 20-point header and the rows' height, whole points; 0 when the rows fill the table.
    static unsigned long neededHightOfFooterToCoverRest(double tableViewHeight);
    /// The event a finished share sheet reports: the sharing channel when completed ("UNKNOWN"
    /// without an activity type), "buyingPriceShareObjectCanc" when cancelled, none when it ended
    /// uncompleted with an activity type.
    static std::optional<std::string> shareCompletionEvent(const std::optional<std::string>& activityType,
                                                           bool completed);
};

}  // namespace qmuiviewcontrollers
