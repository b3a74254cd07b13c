/*
 * Formats an amount in three steps: it rejects prices that are not positive, looks up a suffix for
 * the unit, then joins currency, amount and suffix. The unit and currency are read from the
 * struct's fields, so they must be set before the call.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceFormatter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "Platform/Foundation/LocalizedString.hpp"

namespace quelmoapp {

namespace {

// The units whose prices carry a suffix ("detail." and the code in the string tables).
constexpr std::array<std::string_view, 17> suffixedPriceUnits{
    "M2",     "M2DAY",   "M2WEEK",   "M2MONTH", "M2YEAR", "M2YEARLY", "KM2",    "KM2DAY", "KM2WEEK",
    "KM2MONTH", "KM2YEAR", "DAY", "DAILY", "WEEK",   "WEEKLY",   "YEAR", "YEARLY"};

std::string trimmedOfBlanksAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::shared_ptr<foundation::NumberFormatter> PriceFormatter::makeDefaultFormatter() {
    auto formatter = std::make_shared<foundation::NumberFormatter>();
    formatter->setDecimalSeparator(".");
    formatter->setGroupingSeparator("'");
    // The pattern has no fraction digits; ".-" stands in their place.
    formatter->setPositiveFormat("#,##0.-");
    return formatter;
}

std::string PriceFormatter::string(std::optional<double> from) const {
    // Truncation makes 0.9 count as no price, while 1 is the smallest amount shown.
    if (!from || std::trunc(*from) <= 0) return foundation::NSLocalizedString("detail.onRequest");
    std::string suffix;
    // Monthly units are not in the table, so such a price stays bare.
    if (priceUnit && std::find(suffixedPriceUnits.begin(), suffixedPriceUnits.end(), *priceUnit) !=
                         suffixedPriceUnits.end()) {
        suffix = foundation::NSLocalizedString("detail." + *priceUnit);
    }
    const std::string amount = formatter ? formatter->string(*from).value_or("") : "";
    // Without a currency the text starts with a blank, which the trimming removes. The suffix is
    // joined directly, so any space before it must come from its translation.
    return trimmedOfBlanksAndTabs(currency.value_or("") + " " + amount + suffix);
}

}  // namespace quelmoapp
