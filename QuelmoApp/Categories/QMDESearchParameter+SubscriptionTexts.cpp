#include "QuelmoApp/Categories/QMDESearchParameter+SubscriptionTexts.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/Text.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIDataValueRange.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmoapp {

std::string QMDESNSSubscriptionDataTextFormat::localizableID() const {
    switch (inputType) {
        case DataTextFormat::rent:
        case DataTextFormat::buy:
            return "price";
        case DataTextFormat::rooms:
            return "rooms";
        case DataTextFormat::surface:
            return "surface";
    }
    return "price";
}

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
    const auto offer = foundation::lowercased(parameter.offertype().value_or(""));
    if (offer != "rent" && offer != "sale") return {};
    const bool rent = offer == "rent";
    const auto from = rent ? parameter.rentFrom() : parameter.priceFrom();
    const auto to = rent ? parameter.rentTo() : parameter.priceTo();
    const auto bound = [](std::optional<std::int64_t> amount) {
        return amount ? foundation::Value(*amount) : foundation::Value();
    };
    const auto range =
        qmuiviewcontrollers::QMUIDataValueRange(bound(from), bound(to))
            .formatAsText(qmuiviewcontrollers::QMUIVCDataEntryValueTypes::Currency,
                          QMDESNSSubscriptionDataTextFormat{rent ? DataTextFormat::rent : DataTextFormat::buy});
    // Without either end the form's range label says "Any"; a saved search names the open range itself.
    if (!range || (!from && !to)) {
        return foundation::NSLocalizedString(rent ? "alert.description.unlimitedRent"
                                                  : "alert.description.unlimitedPrice");
    }
    // The offer word is the search form's segment title ("Rent", "Mieten") written inside a line; the
    // range labels come in the case each language writes them there ("up to CHF 3000"), so only the
    // offer word is lower-cased.
    return foundation::lowercased(foundation::NSLocalizedString(rent ? "rent" : "sale")) + ", " + range->text;
}

std::optional<std::string> subscriptionRoomsText(const quelmodal::QMDESearchParameter& parameter) {
    if (!parameter.numberRoomsFrom() && !parameter.numberRoomsTo()) return std::nullopt;
    const auto bound = [](std::optional<double> rooms) {
        return rooms ? foundation::Value(*rooms) : foundation::Value();
    };
    const auto range =
        qmuiviewcontrollers::QMUIDataValueRange(bound(parameter.numberRoomsFrom()), bound(parameter.numberRoomsTo()))
            .formatAsText(qmuiviewcontrollers::QMUIVCDataEntryValueTypes::Decimal,
                          QMDESNSSubscriptionDataTextFormat{DataTextFormat::rooms});
    if (!range) return std::nullopt;
    return range->text;
}

}  // namespace quelmoapp
