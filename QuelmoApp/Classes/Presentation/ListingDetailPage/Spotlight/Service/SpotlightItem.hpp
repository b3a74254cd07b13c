#pragma once
// A promotion card delivered in the remote configuration: picture, headline,
// text, link and the promotion's tracking id. Headline, text and link arrive in
// four languages; the item keeps the application language's text only.

#include <functional>
#include <string>

#include "Platform/Foundation/Coder.hpp"

namespace quelmoapp {

struct SpotlightItem {
    /// A new UUID for every decoding: list views key their rows by it.
    std::string id;
    /// "trackingId": the promotion's id (such as "TaxCalc").
    std::string advID;
    std::string title;
    /// "text".
    std::string subtitle;
    /// "imageURL".
    std::string image;
    std::string externalURL;
    /// What a tap does; never decoded, set by the consumer.
    std::function<void()> action;

    /// Fails only when the value is not a JSON object. Each member is read on its own: one that is
    /// missing, null, of another type or without the application language's text reads as "".
    static foundation::Result<SpotlightItem> decode(foundation::Decoder& decoder);
};

}  // namespace quelmoapp
