/*
 * Decodes one promotion card leniently, so that a bad member costs only its own text and not the
 * card. Plain members and localized ones go through separate helpers, both of which turn a failed
 * or absent value into "".
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/Service/SpotlightItem.hpp"

#include <optional>

#include "Platform/Foundation/UUID.hpp"
#include "QuelmoApp/Classes/Core/LocalizedString.hpp"

namespace quelmoapp {

namespace {

// Two layers are unwrapped: a failed result means a wrong type, an empty optional a missing or
// null member. With "imageURL" as 5 and "trackingId" as "TaxCalc", image is "" and advID is
// "TaxCalc".
std::string spotlightText(foundation::KeyedDecodingContainer& container, std::string_view key) {
    auto text = container.decodeIfPresent<std::string>(key);
    return text.ok() ? text.value().value_or("") : std::string();
}

/// The application language's text only: another language's text is no fallback.
std::string spotlightLocalizedText(foundation::KeyedDecodingContainer& container, std::string_view key) {
    auto texts = container.decodeIfPresent<LocalizedString>(key);
    if (!texts.ok() || !texts.value()) return {};
    return texts.value()->stringForPreferredLanguage().value_or("");
}

}  // namespace

foundation::Result<SpotlightItem> SpotlightItem::decode(foundation::Decoder& decoder) {
    auto container = decoder.container();
    if (!container) return container.error();
    SpotlightItem item;
    item.image = spotlightText(container.value(), "imageURL");
    item.title = spotlightLocalizedText(container.value(), "title");
    item.subtitle = spotlightLocalizedText(container.value(), "text");
    item.externalURL = spotlightLocalizedText(container.value(), "externalURL");
    item.advID = spotlightText(container.value(), "trackingId");
    item.id = foundation::UUID().uuidString();
    return item;
}

}  // namespace quelmoapp
