#pragma once
// The criteria texts of a saved search that alert rows show: location, price range and rooms range.

#include <optional>
#include <string>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIDataValueRange.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmoapp {

/// The kinds of a saved search's range texts.
enum class DataTextFormat { rent, buy, rooms, surface };

/// The label formats of a saved search's ranges: those of the search form's pickers
/// ("search.picker.labelformat.price…", "…rooms…", "…surface…").
struct QMDESNSSubscriptionDataTextFormat : qmuiviewcontrollers::QMUITextDataFormat {
    explicit QMDESNSSubscriptionDataTextFormat(DataTextFormat inputType) : inputType(inputType) {}
    std::string localizableID() const override;
    DataTextFormat inputType;
};

/// The drawn-area label, else the areas' names joined by ", ", else postal code and city;
/// without the extended version followed by a blank and the alert subtitle.
std::string zipCityText(quelmodal::QMDESearchParameter& parameter, bool extendedVersion);
/// The localised "rent" or "sale", ", " and the rent or price range as the search form labels it;
/// the unlimited text without either end; empty for a search of no known offer type.
std::string subscriptionPriceText(const quelmodal::QMDESearchParameter& parameter);
/// The rooms range as the search form labels it ("2.5 – 4.5 rooms"); none without a rooms range.
std::optional<std::string> subscriptionRoomsText(const quelmodal::QMDESearchParameter& parameter);

}  // namespace quelmoapp
