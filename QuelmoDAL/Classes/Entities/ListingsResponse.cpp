#include "QuelmoDAL/Classes/Entities/ListingsResponse.hpp"

#include <array>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/DateFormatter.hpp"
#include "Platform/Foundation/ISO8601DateFormatter.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/TimeZone.hpp"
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

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, counted in 400-year eras.
std::int64_t daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// The midnight of a "yyyy-MM-dd" text in `zone`, or none where the formatter has to judge:
// another shape, a day the calendar does not have (the formatter is lenient with those), a
// year before the Gregorian calendar began, or an offset change within a day of that midnight.
std::optional<foundation::Date> isoMidnight(std::string_view text, const foundation::TimeZone& zone) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int digits[8];
    for (std::size_t i = 0, n = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) continue;
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        digits[n++] = text[i] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    if (year < 1600 || month < 1 || month > 12 || day < 1) return std::nullopt;
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    constexpr double secondsPerDay = 86400;
    const double wallMidnight = static_cast<double>(daysFromCivil(year, month, day)) * secondsPerDay;
    const int offset = zone.secondsFromGMT(foundation::Date::withTimeIntervalSince1970(wallMidnight));
    const double midnight = wallMidnight - offset;
    for (double around : {midnight - secondsPerDay, midnight, midnight + secondsPerDay}) {
        if (zone.secondsFromGMT(foundation::Date::withTimeIntervalSince1970(around)) != offset) return std::nullopt;
    }
    return foundation::Date::withTimeIntervalSince1970(midnight);
}

}  // namespace

std::optional<foundation::Date> QMDTListing::availableDay(std::string_view text) {
    const auto& reader = dateFormatter();
    static const foundation::TimeZone zone = reader.timeZone();
    if (auto day = isoMidnight(text, zone)) return day;
    return reader.date(std::string(text));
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
    if (availableFrom && !availableFrom->empty()) listing.availableFrom = availableDay(*availableFrom);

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
