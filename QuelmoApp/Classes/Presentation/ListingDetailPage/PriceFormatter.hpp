#pragma once
// A listing's price as every listing screen shows it: currency code, the
// amount with apostrophe grouping ("1'250.-") and a localized suffix for
// prices per area or period; no positive price reads as "on request".

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NumberFormatter.hpp"

namespace quelmoapp {

struct PriceFormatter {
    /// Each value makes its own formatter, which is costly: callers that format
    /// many listings keep one value and set the unit before each call.
    std::shared_ptr<foundation::NumberFormatter> formatter = makeDefaultFormatter();
    std::optional<std::string> priceUnit{};
    std::optional<std::string> currency{};

    std::string string(std::optional<double> from) const;

    static std::shared_ptr<foundation::NumberFormatter> makeDefaultFormatter();
};

}  // namespace quelmoapp
