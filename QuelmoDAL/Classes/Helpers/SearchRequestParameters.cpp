#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/PercentEncoding.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/DictionaryCoding.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceUtilities.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmodal {

namespace {

constexpr std::array<std::string_view, SearchRequestParameters::codingKeyCount> searchRequestKeyTexts = {
#define QMD_SRP_KEY(name, key, kind) key,
    QMD_SEARCH_REQUEST_PARAMETERS_FIELDS(QMD_SRP_KEY)
#undef QMD_SRP_KEY
};

constexpr std::string_view zeroNearBy = "0.00000000000000,0.00000000000000";

bool searchTextCounts(const std::optional<std::string>& text) { return text && !text->empty(); }

std::optional<double> wholeAsDouble(std::optional<std::int64_t> value) {
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

// Day, month, year, hour, minute and second, Gregorian, in the device's time zone.
std::string searchTimestampText(foundation::Date date) {
    foundation::Calendar calendar(foundation::Calendar::Identifier::gregorian);
    calendar.setTimeZone(foundation::TimeZone::current());
    using C = foundation::CalendarComponent;
    auto parts = calendar.dateComponents({C::day, C::month, C::year, C::hour, C::minute, C::second}, date);
    char text[96];
    std::snprintf(text, sizeof text, "%02li.%02li.%li:%02li:%02li:%02li", parts.day.value_or(0),
                  parts.month.value_or(0), parts.year.value_or(0), parts.hour.value_or(0), parts.minute.value_or(0),
                  parts.second.value_or(0));
    return text;
}

std::string trimmedOfBlanksAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string searchTextOrEmptyWord(const std::optional<std::string>& text) { return text ? *text : "empty"; }

std::string asciiLowercasedOfferType(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// ---- NumberPair ----

NumberPair::NumberPair(std::optional<std::int64_t> lowerBound, std::optional<std::int64_t> upperBound)
    : lower(wholeAsDouble(lowerBound)), upper(wholeAsDouble(upperBound)) {}

std::pair<std::optional<std::string>, std::optional<std::string>> NumberPair::asString() const {
    const bool lowerCounts = lower && *lower > 0;
    const bool upperCounts = upper && *upper > 0;
    if (lowerCounts && upperCounts && *lower <= *upper) return {plainDecimalText(*lower), plainDecimalText(*upper)};
    if (lowerCounts) return {plainDecimalText(*lower), std::nullopt};
    if (upperCounts) return {std::nullopt, plainDecimalText(*upper)};
    return {std::nullopt, std::nullopt};
}

std::string plainDecimalText(double number) {
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e18)
        return std::to_string(static_cast<long long>(number));
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
    if (result.ec != std::errc()) return std::to_string(number);
    return std::string(text, result.ptr);
}

// ---- escaping ----

std::string queryValueEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case '&':
                out += "%26";
                break;
            case '=':
                out += "%3D";
                break;
            case '#':
                out += "%23";
                break;
            case '+':
                out += "%2B";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string queryValueDecoded(std::string_view text) {
    if (text.find('%') == std::string_view::npos) return std::string(text);
    auto decoded = foundation::removingPercentEncoding(text);
    return decoded ? *decoded : std::string(text);
}

// ---- geo areas ----

std::string geoAreaForAlertsQuery(const QMDESearchParameter& parameter) {
    const auto areas = parameter.geoLocationAreas();
    if (!areas) return {};
    std::string joined;
    bool first = true;
    for (const auto& area : *areas) {
        if (!area) continue;
        std::optional<std::string> piece;
        if (area->tag() && !area->tag()->empty()) {
            piece = queryValueEscaped(*area->tag());
        } else if (area->legacyName().empty()) {
            if (area->tag()) piece = queryValueEscaped(*area->tag());
        } else {
            std::string name = queryValueEscaped(trimmedOfBlanksAndTabs(area->legacyName()));
            std::replace(name.begin(), name.end(), ' ', '+');
            const auto type = area->geoAreaType();
            if (rawValue(type) >= 2 && rawValue(type) <= 6) name += "+%5B" + queryValueEscaped(label(type)) + "%5D";
            piece = std::move(name);
        }
        if (!piece) continue;
        if (!first) joined += "%2C";
        joined += *piece;
        first = false;
    }
    return joined;
}

// ---- SearchParametersError ----

SearchParametersError::SearchParametersError(std::shared_ptr<QMDESearchParameter> parameter)
    : parameter_(std::move(parameter)) {
    if (!parameter_) return;
    message_ = "searchType: " + std::to_string(SearchCriteria::read(*parameter_).searchType()) +
               ", location: " + geoAreaForAlertsQuery(*parameter_) +
               ", zip: " + searchTextOrEmptyWord(parameter_->zip()) +
               ", city: " + searchTextOrEmptyWord(parameter_->city()) +
               ", polygonPath: " + searchTextOrEmptyWord(parameter_->polygonPath()) +
               ", nearBy: " + searchTextOrEmptyWord(parameter_->nearBy()) +
               ", withinRange: " + searchTextOrEmptyWord(parameter_->withinRange());
}

std::string SearchParametersError::category() const { return "SearchParametersError.invalidSearchType"; }

// ---- SearchRequestParameters ----

std::string_view SearchRequestParameters::stringValue(CodingKeys key) { return searchRequestKeyTexts[index(key)]; }

std::optional<SearchRequestParameters::CodingKeys> SearchRequestParameters::codingKeyFromStringValue(
    std::string_view text) {
    for (std::size_t i = 0; i < searchRequestKeyTexts.size(); ++i)
        if (searchRequestKeyTexts[i] == text) return static_cast<CodingKeys>(i);
    return std::nullopt;
}

SearchRequestParameters::SearchRequestParameters(const std::shared_ptr<QMDESearchParameter>& searchParameter,
                                                 const std::optional<std::string>& sortParameter,
                                                 std::optional<bool> shouldSortAscending,
                                                 std::optional<std::uint64_t> pageIndex,
                                                 std::optional<std::uint64_t> pageSize,
                                                 const std::optional<std::set<std::string>>& fieldNames,
                                                 const std::optional<std::string>& offerType) {
    auto set = [this](CodingKeys key, std::optional<std::string> value) { values_[index(key)] = std::move(value); };
    auto setPair = [&](CodingKeys lowerKey, CodingKeys upperKey, const NumberPair& pair) {
        auto [lowerText, upperText] = pair.asString();
        set(lowerKey, std::move(lowerText));
        set(upperKey, std::move(upperText));
    };
    using K = CodingKeys;
    set(K::language, std::string(qmutils::currentLanguageCode()));
    set(K::version, std::string("3"));
    set(K::sort, sortParameter);
    if (shouldSortAscending) set(K::sortDirection, std::string(*shouldSortAscending ? "asc" : "desc"));
    if (pageIndex) set(K::page, std::to_string(*pageIndex));
    if (pageSize) set(K::pageSize, std::to_string(*pageSize));
    if (fieldNames && !fieldNames->empty()) {
        std::set<std::string> names = *fieldNames;
        names.insert("offerType");
        std::string joined;
        for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
        set(K::fields, std::move(joined));
    }
    if (!searchParameter) {
        set(K::chooseType, std::string(defaultChooseType));
        return;
    }
    const auto& P = *searchParameter;
    const auto criteria = SearchCriteria::read(P);
    using ID = SearchCriterionID;

    set(K::chooseType, criteria.text(ID::chooseType).value_or(std::string(defaultChooseType)));
    set(K::objectType, criteria.text(ID::objectType));

    bool locationFound = false;
    const auto type = criteria.searchType();
    const auto polygonPath = criteria.text(ID::polygonPath);
    if (type == QMDESearchTypeRadius || type == QMDESearchTypePolygon) {
        if (searchTextCounts(polygonPath)) {
            set(K::polygonSearch, polygonPath);
            locationFound = true;
        } else {
            const auto nearBy = criteria.text(ID::nearBy);
            const auto withinRange = criteria.text(ID::withinRange);
            if (searchTextCounts(nearBy) && *nearBy != zeroNearBy) {
                set(K::nearBy, nearBy);
                locationFound = true;
            }
            if (searchTextCounts(withinRange)) {
                set(K::withinRange, withinRange);
                locationFound = true;
            }
        }
    } else if (type == QMDESearchTypeArea) {
        const auto areas = criteria.geoAreas();
        const auto zip = criteria.text(ID::zip);
        const auto city = criteria.text(ID::city);
        if (areas && !areas->empty()) {
            set(K::location, geoAreaForAlertsQuery(P));
            locationFound = true;
        } else if (searchTextCounts(zip)) {
            set(K::zip, zip);
            locationFound = true;
        } else if (searchTextCounts(city)) {
            set(K::city, city);
            locationFound = true;
        }
    }
    if (!locationFound) {
        if (auto tracking = QMDTracking::shared())
            tracking->logNonFatalToCrashlyticsQmError(std::make_shared<const SearchParametersError>(searchParameter));
    }

    if (auto distance = criteria.decimal(ID::withinDistance);
        distance && *distance > 0 && P.locationsCompatibleWithRadiusParameter())
        set(K::withinDistance, plainDecimalText(*distance));

    // A rental's rent goes under the price keys; every other range under its own keys.
    const bool rentUnderPriceKeys = offerType && asciiLowercasedOfferType(*offerType) == "rent";
    for (const auto& criterion : searchCriteriaTable()) {
        if (!criterion.isRange()) continue;
        if (rentUnderPriceKeys && criterion.id == ID::price) continue;
        const auto& keys = rentUnderPriceKeys && criterion.id == ID::rent ? searchCriterion(ID::price) : criterion;
        setPair(*keys.savedSearchKey, *keys.savedSearchUpperKey,
                NumberPair(criteria.decimal(criterion.id), criteria.upperDecimal(criterion.id)));
    }

    if (auto date = criteria.date(ID::availableFrom))
        set(K::availableFrom, QMDServiceUtilities::dateStringFromDate(*date));
    if (const auto floor = criteria.text(ID::floor); searchTextCounts(floor)) set(K::floor, floor);

    for (const auto& criterion : searchCriteriaTable()) {
        if (criterion.valueType != SearchCriterionValueType::flag) continue;
        if (auto flag = criteria.whole(criterion.id); flag && *flag != 0)
            set(*criterion.savedSearchKey, std::string("true"));
    }

    if (auto date = criteria.date(ID::modification)) set(K::modification, searchTimestampText(*date));
    if (auto date = criteria.date(ID::searchInquiryTimestamp))
        set(K::searchInquiryTimestamp, searchTimestampText(*date));
}

foundation::ValueDictionary SearchRequestParameters::asDictionary() const {
    auto encoded = DictionaryEncoder::encode(*this);
    if (!encoded || !encoded.value()) return {};
    for (const auto& entry : *encoded.value())
        if (!entry.value.isString()) return {};
    return *encoded.value();
}

std::string SearchRequestParameters::asString() const {
    std::string query;
    const auto locationKey = stringValue(CodingKeys::location);
    for (const auto& entry : asDictionary()) {
        if (!query.empty()) query += '&';
        const std::string& text = *entry.value.asString();
        query += entry.key + "=" + (entry.key == locationKey ? text : queryValueEscaped(text));
    }
    return query;
}

void SearchRequestParameters::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!values_[i]) continue;
        container.encode(*values_[i], searchRequestKeyTexts[i]);
        if (encoder.failed()) return;
    }
}

foundation::Result<SearchRequestParameters> SearchRequestParameters::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    SearchRequestParameters model;
    for (std::size_t i = 0; i < model.values_.size(); ++i) {
        if (auto r = container.decodeIfPresent(model.values_[i], searchRequestKeyTexts[i]); !r) return r.error();
    }
    if (!model.values_[index(CodingKeys::language)]) model.values_[index(CodingKeys::language)] = "en";
    if (!model.values_[index(CodingKeys::version)]) model.values_[index(CodingKeys::version)] = "3";
    return model;
}

}  // namespace quelmodal
