#include "QuelmoDAL/Classes/Helpers/QMDESearchParameter+Import.hpp"

#include <charconv>
#include <cmath>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Attributes.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"

namespace quelmodal {

namespace {

using ImportKey = SearchRequestParameters::CodingKeys;

std::optional<std::string> importedText(const SearchRequestParameters& model, ImportKey key) {
    const auto& value = model.value(key);
    if (!value) return std::nullopt;
    return queryValueDecoded(*value);
}

// The whole text as a machine number ("." as decimal separator, whatever the locale).
std::optional<double> importedNumber(const SearchRequestParameters& model, ImportKey key) {
    const auto text = importedText(model, key);
    if (!text || text->empty()) return std::nullopt;
    const char* begin = text->data();
    const char* end = begin + text->size();
    if (*begin == '+') ++begin;
    double number = 0;
    auto [ptr, ec] = std::from_chars(begin, end, number);
    if (ec != std::errc() || ptr != end || !std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<std::int64_t> importedWhole(const SearchRequestParameters& model, ImportKey key) {
    const auto number = importedNumber(model, key);
    if (!number || std::fabs(*number) > 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*number));
}

// "true" and "false" as the renderer writes them, or a number (0 is false).
std::optional<std::int64_t> importedFlag(const SearchRequestParameters& model, ImportKey key) {
    const auto text = importedText(model, key);
    if (!text) return std::nullopt;
    if (*text == "true") return 1;
    if (*text == "false") return 0;
    return importedWhole(model, key);
}

std::optional<long> importedDatePart(std::string_view text) {
    long value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// "dd.MM.yyyy" at midnight, Gregorian, in the device's time zone (as the renderer writes it).
std::optional<foundation::Date> importedDayMonthYear(std::string_view text) {
    const auto firstDot = text.find('.');
    const auto secondDot = firstDot == std::string_view::npos ? firstDot : text.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos) return std::nullopt;
    const auto day = importedDatePart(text.substr(0, firstDot));
    const auto month = importedDatePart(text.substr(firstDot + 1, secondDot - firstDot - 1));
    const auto year = importedDatePart(text.substr(secondDot + 1));
    if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12) return std::nullopt;
    foundation::Calendar calendar(foundation::Calendar::Identifier::gregorian);
    calendar.setTimeZone(foundation::TimeZone::current());
    foundation::DateComponents parts;
    parts.year = *year;
    parts.month = *month;
    parts.day = *day;
    parts.hour = 0;
    parts.minute = 0;
    parts.second = 0;
    return calendar.date(parts);
}

// The first of the current month at midnight plus `months`, without wrapping.
std::optional<foundation::Date> importedMonthsFromNow(long months) {
    const auto now = foundation::Date::now();
    foundation::Calendar gregorian(foundation::Calendar::Identifier::gregorian);
    using C = foundation::CalendarComponent;
    auto parts = gregorian.dateComponents({C::year, C::month}, now);
    foundation::DateComponents first;
    first.year = parts.year;
    first.month = parts.month;
    first.day = 1;
    first.hour = 0;
    first.minute = 0;
    first.second = 0;
    const auto start = gregorian.date(first).value_or(now);
    return foundation::Calendar::current().dateByAdding(C::month, months, start, false);
}

}  // namespace

std::shared_ptr<QMDESearchParameter> makeSearchParameter(
    const SearchRequestParameters& from, const std::vector<std::shared_ptr<const QMDEGeoArea>>& geoLocationAreas,
    const std::string& offerType, coredata::NSManagedObjectContext& in) {
    auto parameter = insertNewObject<QMDESearchParameter>(in);
    if (!parameter) return nullptr;
    auto& P = *parameter;
    using K = ImportKey;

    if (!geoLocationAreas.empty()) P.setGeoLocationAreas(geoLocationAreas);
    P.setOffertype(offerType);

    // Every criterion under its own keys, but for the bounds of the offer: those are under the
    // price keys, a rental's as its rent and any other offer's as its price.
    const SearchCriterionID offerBounds = offerType == "rent" ? SearchCriterionID::rent : SearchCriterionID::price;
    for (const auto& criterion : searchCriteriaTable()) {
        if (!criterion.savedSearchKey) continue;
        if (criterion.id == SearchCriterionID::rent || criterion.id == SearchCriterionID::price) {
            if (criterion.id != offerBounds) continue;
            const auto& keys = searchCriterion(SearchCriterionID::price);
            attributes::setWhole(P, criterion.storedAttribute, importedWhole(from, *keys.savedSearchKey));
            attributes::setWhole(P, criterion.storedUpperAttribute, importedWhole(from, *keys.savedSearchUpperKey));
            continue;
        }
        switch (criterion.valueType) {
            case SearchCriterionValueType::text:
                attributes::setText(P, criterion.storedAttribute, importedText(from, *criterion.savedSearchKey));
                break;
            case SearchCriterionValueType::whole:
                attributes::setWhole(P, criterion.storedAttribute, importedWhole(from, *criterion.savedSearchKey));
                if (criterion.isRange())
                    attributes::setWhole(P, criterion.storedUpperAttribute,
                                         importedWhole(from, *criterion.savedSearchUpperKey));
                break;
            case SearchCriterionValueType::decimal:
                attributes::setDecimal(P, criterion.storedAttribute, importedNumber(from, *criterion.savedSearchKey));
                if (criterion.isRange())
                    attributes::setDecimal(P, criterion.storedUpperAttribute,
                                           importedNumber(from, *criterion.savedSearchUpperKey));
                break;
            case SearchCriterionValueType::flag:
                attributes::setWhole(P, criterion.storedAttribute, importedFlag(from, *criterion.savedSearchKey));
                break;
            case SearchCriterionValueType::date:
            case SearchCriterionValueType::geoAreas:
                // The areas come resolved beside the model; the dates are read below or not at all.
                break;
        }
    }

    if (const auto available = importedText(from, K::availableFrom)) {
        if (auto date = importedDayMonthYear(*available)) {
            P.setAvailableFrom(date);
        } else if (auto months = importedNumber(from, K::availableFrom);
                   months && *months == std::trunc(*months) && std::fabs(*months) < 1e6) {
            P.setAvailableFrom(importedMonthsFromNow(static_cast<long>(*months)));
        }
    }

    return parameter;
}

}  // namespace quelmodal
