#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"

#include <array>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/ISO8601DateFormatter.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "QuelmoDAL/Classes/Helpers/KeyedDecodingContainer+Additions.hpp"

namespace quelmodal {

namespace {

using foundation::DecodingError;
using foundation::Result;

constexpr std::array<std::string_view, 4> tierTexts{"PREMIUM", "TOP", "BASIC", "STANDARD"};
constexpr std::array<std::string_view, 2> offerTypeTexts{"BUY", "RENT"};

template <class E, std::size_t N>
std::optional<E> caseOfDocumentText(const std::array<std::string_view, N>& texts, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

Result<foundation::Date> decodeMetaDate(foundation::KeyedDecodingContainer& container, std::string_view key) {
    std::string text;
    if (auto r = quelmodal::decode(container, text, key); !r) return r.error();
    auto date = QMDTMeta::iso8601withFractionalSeconds().date(text);
    if (!date) {
        return DecodingError::dataCorruptedError(key, container.codingPath(),
                                                 "\"" + text + "\" is no date-time with fractional seconds.");
    }
    return *date;
}

// Tolerant reads: whatever fails leaves the field empty.
template <class T>
void decodeTolerantly(foundation::KeyedDecodingContainer& container, std::optional<T>& into, std::string_view key) {
    if (!decodeIfPresent(container, into, key)) into.reset();
}

}  // namespace

std::string_view rawValue(QMDTType type) { return tierTexts[static_cast<std::size_t>(type)]; }
std::optional<QMDTType> typeFromRawValue(std::string_view text) {
    return caseOfDocumentText<QMDTType>(tierTexts, text);
}

std::string_view rawValue(QMDTListingOfferType offerType) {
    return offerTypeTexts[static_cast<std::size_t>(offerType)];
}
std::optional<QMDTListingOfferType> listingOfferTypeFromRawValue(std::string_view text) {
    return caseOfDocumentText<QMDTListingOfferType>(offerTypeTexts, text);
}

Result<QMDTListingType> QMDTListingType::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTListingType>(decoder);
}

Result<QMDTListerBranding> QMDTListerBranding::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTListerBranding>(decoder);
}

const foundation::ISO8601DateFormatter& QMDTMeta::iso8601withFractionalSeconds() {
    static const foundation::ISO8601DateFormatter* reader = [] {
        auto* made = new foundation::ISO8601DateFormatter();
        made->setFormatOptions(foundation::ISO8601DateFormatter::Options::withInternetDateTime |
                               foundation::ISO8601DateFormatter::Options::withFractionalSeconds);
        return made;
    }();
    return *reader;
}

Result<QMDTMeta> QMDTMeta::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    auto createdAt = decodeMetaDate(container, "createdAt");
    if (!createdAt) return createdAt.error();
    auto updatedAt = decodeMetaDate(container, "updatedAt");
    if (!updatedAt) return updatedAt.error();
    return QMDTMeta{createdAt.value(), updatedAt.value()};
}

const foundation::DateFormatter& QMDTListing::dateFormatter() {
    static const foundation::DateFormatter* reader = [] {
        auto* made = new foundation::DateFormatter();
        made->setLocale(foundation::Locale::posix());
        foundation::Calendar gregorian(foundation::Calendar::Identifier::gregorian);
        gregorian.setTimeZone(made->timeZone());
        made->setCalendar(gregorian);
        made->setDateFormat("yyyy-MM-dd");
        return made;
    }();
    return *reader;
}

Result<QMDTListing> QMDTListing::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    QMDTListing listing;
    if (auto r = quelmodal::decode(container, listing.address, "address"); !r) return r.error();
    if (auto r = quelmodal::decode(container, listing.advId, "id"); !r) return r.error();

    std::optional<std::string> availableFrom;
    if (auto r = decodeIfPresent(container, availableFrom, "availableFrom"); !r) return r.error();
    const auto& reader = dateFormatter();
    if (availableFrom && !availableFrom->empty()) listing.availableFrom = reader.date(*availableFrom);

    if (auto r = quelmodal::decode(container, listing.categories, "categories"); !r) return r.error();
    if (auto r = decodeIfPresent(container, listing.characteristics, "characteristics"); !r) return r.error();
    decodeTolerantly(container, listing.contactForm, "contactForm");
    decodeTolerantly(container, listing.deleted, "deleted");
    if (auto r = decodeIfPresent(container, listing.externalIDs, "externalIds"); !r) return r.error();
    if (auto r = decodeIfPresent(container, listing.meta, "meta"); !r) return r.error();
    if (auto r = decodeIfPresent(container, listing.lister, "lister"); !r) return r.error();
    if (auto r = quelmodal::decode(container, listing.offerType, "offerType"); !r) return r.error();
    if (auto r = quelmodal::decode(container, listing.prices, "prices"); !r) return r.error();
    if (auto r = decodeIfPresent(container, listing.updatedAt, "updatedAt"); !r) return r.error();
    if (auto r = decodeIfPresent(container, listing.version, "version"); !r) return r.error();
    if (auto r = quelmodal::decode(container, listing.localization, "localization"); !r) return r.error();
    return listing;
}

Result<ListingsResponseItem> ListingsResponseItem::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<ListingsResponseItem>(decoder);
}

Result<ListingsResponse> ListingsResponse::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<ListingsResponse>(decoder);
}

}  // namespace quelmodal
