#pragma once
// The criteria texts of a saved search that alert rows show: location, price range and rooms range.

#include <optional>
#include <string>

#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

/// The drawn-area label, else the areas' names joined by ", ", else postal code and city;
/// without the extended version followed by a blank and the alert subtitle.
std::string zipCityText(quelmodal::QMDESearchParameter& parameter, bool extendedVersion);
/// The rent range for a rent search, else the price range; the unlimited text without either end.
std::string subscriptionPriceText(const quelmodal::QMDESearchParameter& parameter);
/// None without a rooms range.
std::optional<std::string> subscriptionRoomsText(const quelmodal::QMDESearchParameter& parameter);

}  // namespace quelmoapp
