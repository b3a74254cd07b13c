#pragma once
// The listing document of the REST API: an envelope of entries, each wrapping
// one listing with its advertising tier, its remote-viewing flag and its lister
// branding. The records are built only by decoding, all or nothing: one bad
// value fails its listing, its entry and the whole document, except the two
// tolerant fields of a listing ("contactForm" and "deleted"), which give none.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Date.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTCharacteristics.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTContactForm.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTExternalIDs.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTLister.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTListingAddress.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTListingCategories.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTLocalization.hpp"
#include "QuelmoDAL/Classes/Entities/QMDTPrices.hpp"

namespace foundation {
class DateFormatter;
class ISO8601DateFormatter;
}  // namespace foundation

namespace quelmodal {

/// The advertising tier of an entry.
enum class QMDTType { premium, top, basic, standard };
/// "PREMIUM", "TOP", "BASIC", "STANDARD".
std::string_view rawValue(QMDTType type);
std::optional<QMDTType> typeFromRawValue(std::string_view text);

enum class QMDTListingOfferType { buy, rent };
/// "BUY", "RENT".
std::string_view rawValue(QMDTListingOfferType offerType);
std::optional<QMDTListingOfferType> listingOfferTypeFromRawValue(std::string_view text);

}  // namespace quelmodal

template <>
struct foundation::CodingTraits<quelmodal::QMDTType>
    : foundation::RawValueCodingTraits<quelmodal::QMDTType,
                                       static_cast<std::string_view (*)(quelmodal::QMDTType)>(&quelmodal::rawValue),
                                       &quelmodal::typeFromRawValue> {};
template <>
struct foundation::CodingTraits<quelmodal::QMDTListingOfferType>
    : foundation::RawValueCodingTraits<quelmodal::QMDTListingOfferType,
                                       static_cast<std::string_view (*)(quelmodal::QMDTListingOfferType)>(
                                           &quelmodal::rawValue),
                                       &quelmodal::listingOfferTypeFromRawValue> {};

namespace quelmodal {

struct QMDTListingType {
    QMDTType type = QMDTType::standard;

    static foundation::Result<QMDTListingType> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() { return std::tuple{foundation::field("type", &QMDTListingType::type)}; }
};

struct QMDTListerBranding {
    bool isQualityPartner = false;

    static foundation::Result<QMDTListerBranding> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        return std::tuple{foundation::field("isQualityPartner", &QMDTListerBranding::isQualityPartner)};
    }
};

/// Creation and change time of the listing at the service.
struct QMDTMeta {
    foundation::Date createdAt;
    foundation::Date updatedAt;

    /// A date-time text the reader rejects (one without fractional seconds) fails the
    /// record as data corrupted, as every other malformed value inside "meta" does.
    static foundation::Result<QMDTMeta> decode(foundation::Decoder& decoder);

    /// The shared reader of internet date-times with fractional seconds, created on first use.
    static const foundation::ISO8601DateFormatter& iso8601withFractionalSeconds();
};

struct QMDTListing {
    /// Read from "id".
    std::string advId;
    QMDTListingAddress address;
    /// The start of the day in the device's time zone; none for a text that is no "yyyy-MM-dd" date.
    std::optional<foundation::Date> availableFrom;
    std::vector<QMDTListingCategories> categories;
    std::optional<QMDTCharacteristics> characteristics;
    /// Tolerant: any error gives none.
    std::optional<QMDTContactForm> contactForm;
    /// Tolerant: any error gives none.
    std::optional<bool> deleted;
    /// Read from "externalIds".
    std::optional<QMDTExternalIDs> externalIDs;
    std::optional<QMDTMeta> meta;
    std::optional<QMDTLister> lister;
    QMDTLocalization localization;
    QMDTListingOfferType offerType = QMDTListingOfferType::rent;
    QMDTPrices prices;
    /// Epoch milliseconds as the service sends them.
    std::optional<std::int64_t> updatedAt;
    std::optional<std::int64_t> version;

    static foundation::Result<QMDTListing> decode(foundation::Decoder& decoder);

    /// The shared reader of "yyyy-MM-dd", created on first use: a POSIX locale and the
    /// Gregorian calendar (so the device's calendar and digits cannot change the date),
    /// in the device's time zone.
    static const foundation::DateFormatter& dateFormatter();
    /// The day of an "availableFrom" text as dateFormatter() reads it; a text of exactly
    /// "yyyy-MM-dd" naming a real day is read directly, any other by the formatter.
    static std::optional<foundation::Date> availableDay(std::string_view text);
};

struct ListingsResponseItem {
    /// Read from "id"; nothing compares it with the listing's own id.
    std::string advId;
    QMDTListingType listingType;
    QMDTListing listing;
    bool remoteViewing = false;
    std::optional<QMDTListerBranding> listerBranding;

    static foundation::Result<ListingsResponseItem> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        using I = ListingsResponseItem;
        return std::tuple{field("id", &I::advId), field("listingType", &I::listingType), field("listing", &I::listing),
                          field("remoteViewing", &I::remoteViewing), field("listerBranding", &I::listerBranding)};
    }
};

/// Work done on a document's hits while they are read directly, on the reading thread:
/// `start(count)` before the first hit, then `hit(index, item)` for each hit as soon as
/// it is read, while its data is still at hand. An observer that `takesHits` is the hits'
/// only reader: each is let go once it has been seen, so a page's memory is reused hit
/// after hit while it is still at hand, and the document comes back without them. One that
/// also takes `concurrentHits` has its hits read on several threads at once: `hit` is then
/// called from any of them, for different indices at the same time and in no set order,
/// and the reading returns once every call has. `identifiers`, when set, is given the
/// texts of the hits' "id" fields after `start` and before the first hit, when every hit
/// has one (the texts live only for the call): work that needs only the ids can go on
/// while the hits are read. An observer that `takesHits` and sets `takeHit` is given each
/// hit by `takeHit` instead of `hit`, to take its values from rather than copy them; its
/// localization is read for its current item only: the other languages are checked as
/// they are read, and `currentLocalizationItem` is the only one that holds values. One that
/// also takes `listValuesOnly` is given hits for the columns of a list record alone: the
/// lister's address, names and mobile number and a text's situation and description are
/// checked as they are read but hold nothing.
struct ListingHitsObserver {
    std::function<void(std::size_t count)> start;
    std::function<void(const std::vector<std::string_view>& ids)> identifiers;
    std::function<void(std::size_t index, const ListingsResponseItem& hit)> hit;
    std::function<void(std::size_t index, ListingsResponseItem&& hit)> takeHit;
    bool takesHits = false;
    bool concurrentHits = false;
    bool listValuesOnly = false;
};

struct ListingsResponse {
    std::vector<ListingsResponseItem> listings;

    static foundation::Result<ListingsResponse> decode(foundation::Decoder& decoder);
    /// The records of JSON text read without the general decoder's machinery; none for any
    /// text it does not read exactly as decode() would, which is then left to decode()
    /// (the JSON decoder does so under its default key strategy).
    static std::optional<ListingsResponse> decodeJSONDirectly(const foundation::Data& data);
    static constexpr auto codingFields() {
        return std::tuple{foundation::field("listings", &ListingsResponse::listings)};
    }
};

}  // namespace quelmodal
