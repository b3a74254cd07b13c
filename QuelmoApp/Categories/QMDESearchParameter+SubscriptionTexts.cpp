#include "QuelmoApp/Categories/QMDESearchParameter+SubscriptionTexts.hpp"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/LocalizedString.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmoapp {

namespace {
bool subscriptionIsRentOffer(const quelmodal::QMDESearchParameter& parameter) {
    auto offer = parameter.offertype().value_or("");
    std::transform(offer.begin(), offer.end(), offer.begin(), [](unsigned char c) { return std::toupper(c); });
    return offer == "RENT";
}
}  // namespace

std::string zipCityText(quelmodal::QMDESearchParameter& parameter, bool extendedVersion) {
    std::string text;
    if (parameter.polygonPath() && !parameter.polygonPath()->empty()) {
        text = foundation::NSLocalizedString("search.polygon.label");
    } else if (auto areas = parameter.geoLocationAreas(); areas && !areas->empty()) {
        for (const auto& area : *areas) {
            if (!text.empty()) text += ", ";
            text += area->name();
        }
    } else {
        text = parameter.zip().value_or("");
        if (auto city = parameter.city()) text += (text.empty() ? "" : " ") + *city;
    }
    if (!extendedVersion) text += " " + foundation::NSLocalizedString("searchSubscription.subtitle");
    return text;
}

std::string subscriptionPriceText(const quelmodal::QMDESearchParameter& parameter) {
    const bool rent = subscriptionIsRentOffer(parameter);
    auto from = rent ? parameter.rentFrom() : parameter.priceFrom();
    auto to = rent ? parameter.rentTo() : parameter.priceTo();
    if (!from && !to) return foundation::NSLocalizedString("searchSubscription.price.unlimited");
    auto asDouble = [](std::optional<std::int64_t> v) {
        return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
    };
    return QMAUtilities::rangeDescriptionFrom(asDouble(from), asDouble(to), "CHF ", false, false);
}

std::optional<std::string> subscriptionRoomsText(const quelmodal::QMDESearchParameter& parameter) {
    if (!parameter.numberRoomsFrom() && !parameter.numberRoomsTo()) return std::nullopt;
    return QMAUtilities::rangeDescriptionFrom(parameter.numberRoomsFrom(), parameter.numberRoomsTo(), "", true, true);
}

}  // namespace quelmoapp
