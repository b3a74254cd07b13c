#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/OSLog/OSLog.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchCriteria.hpp"

namespace quelmodal {

using coredata::NSManagedObject;
using foundation::Value;

namespace {

// ---- coordinate texts ----

// A decimal number written with "." (sign, digits, fraction, exponent), rounded to 3
// fractional digits with halves away from zero on the decimal digits themselves, so
// "0.0005" gives 0.001 whatever its binary neighbour is. NaN for anything else.
double machineDecimalRoundedToThousandths(std::string_view text) {
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    const std::string trimmed =
        foundation::trimmingCharacters(text, foundation::CharacterSet::whitespacesAndNewlines());
    std::size_t at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == '+' || trimmed[at] == '-')) negative = trimmed[at++] == '-';
    std::string digits;
    long exponent = 0;
    bool anyDigit = false;
    while (at < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[at]))) {
        digits += trimmed[at++];
        anyDigit = true;
    }
    if (at < trimmed.size() && trimmed[at] == '.') {
        ++at;
        while (at < trimmed.size() && std::isdigit(static_cast<unsigned char>(trimmed[at]))) {
            digits += trimmed[at++];
            --exponent;
            anyDigit = true;
        }
    }
    if (!anyDigit) return notANumber;
    if (at < trimmed.size() && (trimmed[at] == 'e' || trimmed[at] == 'E')) {
        ++at;
        long written = 0;
        const char* begin = trimmed.data() + at;
        const char* end = trimmed.data() + trimmed.size();
        if (begin < end && *begin == '+') ++begin;
        auto [stop, error] = std::from_chars(begin, end, written);
        if (error != std::errc() || stop == begin || written < -10000 || written > 10000) return notANumber;
        at = static_cast<std::size_t>(stop - trimmed.data());
        exponent += written;
    }
    if (at != trimmed.size()) return notANumber;

    if (exponent < -3) {
        const auto dropped = static_cast<std::size_t>(-3 - exponent);
        if (digits.size() <= dropped) digits.insert(0, dropped + 1 - digits.size(), '0');
        const bool up = digits[digits.size() - dropped] >= '5';
        digits.resize(digits.size() - dropped);
        exponent = -3;
        if (up) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
            } else {
                ++digits[i - 1];
            }
        }
    }
    const std::string written = digits + "e" + std::to_string(exponent);
    double value = 0;
    auto [stop, error] = std::from_chars(written.data(), written.data() + written.size(), value);
    if (error != std::errc() || stop != written.data() + written.size()) return notANumber;
    return negative ? -value : value;
}

// ---- equality ----

std::string lowercasedText(const Value& value) {
    const std::string* text = value.asString();
    return text ? foundation::lowercased(*text) : std::string();
}

bool isPurchaseCategoryAlias(const std::string& code) { return code == "purchfaofh" || code == "purchasablefaofh"; }

// NSNumber's integerValue: Booleans count as 0 and 1.
std::optional<double> numberOf(const Value& value) {
    if (auto b = value.asBool()) return *b ? 1.0 : 0.0;
    return value.asDouble();
}

std::optional<QMACoordinate> coordinatesOf(const Value& value) {
    const std::string* text = value.asString();
    if (!text) return std::nullopt;
    return coordinates(*text);
}

bool sameCoordinates(const QMACoordinate& a, const QMACoordinate& b) {
    return a.latitude() == b.latitude() && a.longitude() == b.longitude();
}

bool equalTextsBothPresent(const Value& a, const Value& b) {
    const std::string* left = a.asString();
    const std::string* right = b.asString();
    return left && right && *left == *right;
}

std::vector<std::shared_ptr<const QMDEGeoArea>> areasOf(const Value& value) {
    std::vector<std::shared_ptr<const QMDEGeoArea>> areas;
    if (const Value::Array* list = value.asArray()) {
        for (const auto& element : *list) {
            if (auto area = element.objectAs<const QMDEGeoArea>()) areas.push_back(std::move(area));
        }
    }
    return areas;
}

enum class Verdict { equal, different, general };

// The attribute rules of one search type before the general rule.
Verdict compareForSearchType(std::uint16_t type, const std::string& name, const Value& left, const Value& right) {
    if (type == QMDESearchTypePolygon) {
        if (name == "polygonPath") return equalTextsBothPresent(left, right) ? Verdict::equal : Verdict::different;
        if (name == "withinRange" || name == "nearBy" || name == "zip" || name == "city") return Verdict::equal;
    } else if (type == QMDESearchTypeRadius) {
        if (name == "nearBy") {
            auto a = coordinatesOf(left);
            auto b = coordinatesOf(right);
            if (!a || !b) return Verdict::equal;
            return sameCoordinates(*a, *b) ? Verdict::equal : Verdict::different;
        }
        if (name == "withinRange") return equalTextsBothPresent(left, right) ? Verdict::equal : Verdict::different;
        if (name == "zip" || name == "city") return Verdict::equal;
    }
    return Verdict::general;
}

bool generalRuleEqual(const std::string& name, const Value& left, const Value& right) {
    if (name == "country") return true;
    if (name == "choosetype") {
        const std::string a = lowercasedText(left);
        const std::string b = lowercasedText(right);
        return a == b || (isPurchaseCategoryAlias(a) && isPurchaseCategoryAlias(b));
    }
    if (name == "offertype" || name == "city" || name == "zip") return lowercasedText(left) == lowercasedText(right);
    if (left.isNull() && right.isNull()) return true;
    if (left.isNull() || right.isNull()) {
        auto number = numberOf(left.isNull() ? right : left);
        return number && std::trunc(*number) <= 0;
    }
    if (name == "nearBy") {
        auto a = coordinatesOf(left);
        auto b = coordinatesOf(right);
        return a && b && sameCoordinates(*a, *b);
    }
    if (left.isArray() && right.isArray()) return QMDEGeoArea::compareGeoTags(areasOf(left), areasOf(right));
    return left == right;
}

bool skippedAlways(const std::string& name) {
    static const auto* names = new std::set<std::string, std::less<>>{
        "creationDate", "modification", "searchInquiryTimestamp", "location", "locationUI", "searchNameId"};
    return names->count(name) > 0;
}

bool sameTagIgnoringCaseAndDiacritics(const std::optional<std::string>& a, const std::string& b) {
    return a &&
           foundation::compare(
               *a, b, foundation::CompareOptions::caseInsensitive | foundation::CompareOptions::diacriticInsensitive) ==
               foundation::ComparisonResult::orderedSame;
}

std::string joined(const std::vector<std::shared_ptr<const QMDEGeoArea>>& areas,
                   std::string (QMDEGeoArea::*text)() const) {
    std::string out;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (i) out += ",";
        out += ((*areas[i]).*text)();
    }
    return out;
}

}  // namespace

std::optional<QMACoordinate> coordinates(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view latitude = text.substr(0, comma);
    const std::string_view longitude = text.substr(comma + 1);
    if (latitude.empty() || longitude.empty()) return std::nullopt;
    return QMACoordinate(machineDecimalRoundedToThousandths(latitude), machineDecimalRoundedToThousandths(longitude));
}

// ---- QMDESearchParameter ----

std::optional<std::uint16_t> QMDESearchParameter::searchTypeValue() const {
    auto stored = attributes::whole(*this, "searchTypeValue");
    if (!stored) return std::nullopt;
    // The column is a signed 16-bit one: the unsigned value is kept in its bits.
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(*stored));
}

void QMDESearchParameter::setSearchTypeValue(std::optional<std::uint16_t> value) {
    attributes::setWhole(*this, "searchTypeValue",
                         value ? std::optional<std::int64_t>(static_cast<std::int16_t>(*value)) : std::nullopt);
}

std::optional<std::vector<std::shared_ptr<const QMDEGeoArea>>> QMDESearchParameter::geoLocationAreas() const {
    Value value = valueForKey("geoLocationAreas");
    if (!value.isArray()) return std::nullopt;
    return areasOf(value);
}

void QMDESearchParameter::setGeoLocationAreas(
    const std::optional<std::vector<std::shared_ptr<const QMDEGeoArea>>>& areas) {
    if (!areas) {
        setValueForKey(Value(), "geoLocationAreas");
        return;
    }
    Value::Array list;
    for (const auto& area : *areas) {
        if (area) list.push_back(Value::object(area));
    }
    setValueForKey(Value(std::move(list)), "geoLocationAreas");
}

std::optional<bool> QMDESearchParameter::recommendationSearch() const {
    Value value = valueForKey("recommendationSearch");
    if (value.isNull()) return std::nullopt;
    return attributes::flag(*this, "recommendationSearch");
}

void QMDESearchParameter::setRecommendationSearch(std::optional<bool> value) {
    setValueForKey(value ? Value(*value) : Value(), "recommendationSearch");
}

std::shared_ptr<QMDESearchHistory> QMDESearchParameter::history() const {
    return std::dynamic_pointer_cast<QMDESearchHistory>(objectForKey("history"));
}

std::shared_ptr<QMDESNSSubscription> QMDESearchParameter::snsSubscription() const {
    return std::dynamic_pointer_cast<QMDESNSSubscription>(objectForKey("snsSubscription"));
}

void QMDESearchParameter::setSnsSubscription(const std::shared_ptr<QMDESNSSubscription>& subscription) {
    setObjectForKey(subscription, "snsSubscription");
}

std::vector<std::shared_ptr<QMDESearchLocation>> QMDESearchParameter::locations() const {
    std::vector<std::shared_ptr<QMDESearchLocation>> locations;
    for (const auto& object : objectsForKey("locations")) {
        if (auto location = std::dynamic_pointer_cast<QMDESearchLocation>(object)) locations.push_back(location);
    }
    return locations;
}

std::uint16_t QMDESearchParameter::searchType() {
    if (auto stored = searchTypeValue(); stored && *stored >= QMDESearchTypeArea && *stored <= QMDESearchTypePolygon) {
        return *stored;
    }
    const std::uint16_t derived = derivedSearchType(std::nullopt, nearBy() || withinRange(), polygonPath().has_value());
    setSearchTypeValue(derived);
    return derived;
}

void QMDESearchParameter::setSearchType(std::uint16_t type) { setSearchTypeValue(type); }

bool QMDESearchParameter::isRental() const {
    auto type = offertype();
    return !type || foundation::lowercased(*type) == "rent";
}

std::vector<std::shared_ptr<const QMDEGeoArea>> QMDESearchParameter::areas() const {
    return areasOf(valueForKey("geoLocationAreas"));
}

std::string QMDESearchParameter::geoAreaRepresentationForLocParameter() const {
    return joined(areas(), &QMDEGeoArea::locRepresentation);
}

std::string QMDESearchParameter::geoAreaRepresentationListForTracking() const {
    return joined(areas(), &QMDEGeoArea::uiRepresentation);
}

bool QMDESearchParameter::locationsCompatibleWithRadiusParameter() const {
    for (const auto& area : areas()) {
        if (area->geoAreaType() != GeoAreaType::place && area->geoAreaType() != GeoAreaType::zip) return false;
    }
    return true;
}

bool QMDESearchParameter::hasSearchLocationMatchingLocRepresentation(std::string_view locRepresentation) const {
    for (const auto& area : areas()) {
        if (area->locRepresentation() == locRepresentation) return true;
    }
    return false;
}

bool QMDESearchParameter::containsUiRepresentationOfSearchLocation(const std::optional<std::string>& text) const {
    if (!text) return false;
    const std::string part = foundation::trimmingCharacters(std::string_view(*text).substr(0, text->find('[')),
                                                            foundation::CharacterSet::whitespacesAndNewlines());
    if (part.empty()) return false;
    for (const auto& area : areas()) {
        if (area->uiRepresentation().find(part) != std::string::npos) return true;
    }
    return false;
}

bool QMDESearchParameter::searchParameterIsEqualToSearchParameter(const std::shared_ptr<QMDESearchParameter>& lhs,
                                                                  const std::shared_ptr<QMDESearchParameter>& rhs) {
    if (!lhs || !rhs || !lhs->entity()) return false;
    const std::uint16_t type = lhs->searchType();
    if (type != rhs->searchType()) return false;
    const auto leftAreas = lhs->areas();
    const auto rightAreas = rhs->areas();
    const bool bothWithoutAreas = leftAreas.empty() && rightAreas.empty();

    for (const auto& attribute : lhs->entity()->attributes()) {
        const std::string& name = attribute.name;
        if (skippedAlways(name)) continue;
        if ((name == "zip" || name == "city") && !bothWithoutAreas) continue;
        const Value left = lhs->valueForKey(name);
        const Value right = rhs->valueForKey(name);
        switch (compareForSearchType(type, name, left, right)) {
            case Verdict::equal:
                continue;
            case Verdict::different:
                return false;
            case Verdict::general:
                if (!generalRuleEqual(name, left, right)) return false;
        }
    }

    if (type == QMDESearchTypeArea) {
        if (leftAreas.size() != rightAreas.size()) return false;
        auto byLocRepresentationDescending = [](std::vector<std::shared_ptr<const QMDEGeoArea>> areas) {
            std::stable_sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) {
                return foundation::canonicalCompare(a->locRepresentation(), b->locRepresentation()) ==
                       foundation::ComparisonResult::orderedDescending;
            });
            return areas;
        };
        const auto left = byLocRepresentationDescending(leftAreas);
        const auto right = byLocRepresentationDescending(rightAreas);
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (right[i]->tag() && !sameTagIgnoringCaseAndDiacritics(left[i]->tag(), *right[i]->tag())) return false;
        }
    }
    return true;
}

std::shared_ptr<QMDESearchParameter> QMDESearchParameter::insertCloneOfParameter(
    const std::shared_ptr<QMDESearchParameter>& parameter,
    const std::shared_ptr<coredata::NSManagedObjectContext>& context) {
    if (!parameter || !context) {
        oslog::os_log(oslog::OSLogType::default_, oslog::OSLog::defaultLog(),
                      "Invalid input parameters in insertCloneOfParameter:inManagedObjectContext:");
        return nullptr;
    }
    std::shared_ptr<QMDESearchParameter> clone;
    context->performAndWait([&] {
        auto inserted = context->insertNewObjectForEntityForName(entityName);
        clone = std::dynamic_pointer_cast<QMDESearchParameter>(inserted);
        if (!clone) return;
        auto entity = coredata::NSEntityDescription::entityForName(entityName, *context);
        if (!entity) return;
        for (const auto& attribute : entity->attributes()) {
            clone->setValueForKey(parameter->valueForKey(attribute.name), attribute.name);
        }
    });
    return clone;
}

void QMDESearchParameter::awakeFromInsert() {
    NSManagedObject::awakeFromInsert();
    setPrimitiveValueForKey(Value(foundation::Date::now()), "creationDate");
    setPrimitiveValueForKey(Value(false), "recommendationSearch");
    setPrimitiveValueForKey(Value(Value::Array{}), "geoLocationAreas");
}

void QMDESearchParameter::awakeFromFetch() {
    NSManagedObject::awakeFromFetch();
    if (valueForKey("recommendationSearch").isNull()) setPrimitiveValueForKey(Value(false), "recommendationSearch");
}

// ---- QMDESearchHistory ----

std::vector<std::shared_ptr<QMDESearchParameter>> QMDESearchHistory::parameters() const {
    std::vector<std::shared_ptr<QMDESearchParameter>> parameters;
    for (const auto& object : objectsForKey("parameters")) {
        if (auto parameter = std::dynamic_pointer_cast<QMDESearchParameter>(object)) parameters.push_back(parameter);
    }
    return parameters;
}

std::vector<std::shared_ptr<QMDESearchParameter>> QMDESearchHistory::sortedParameters() const {
    auto sorted = parameters();
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->creationDate().value_or(foundation::Date::distantPast()) >
               b->creationDate().value_or(foundation::Date::distantPast());
    });
    return sorted;
}

std::shared_ptr<QMDESearchParameter> QMDESearchHistory::mostRecentParameter() const {
    auto sorted = sortedParameters();
    return sorted.empty() ? nullptr : sorted.front();
}

// ---- QMDESearchLocation ----

std::shared_ptr<QMDESearchParameter> QMDESearchLocation::parameter() const {
    return std::dynamic_pointer_cast<QMDESearchParameter>(objectForKey("parameter"));
}

GeoAreaType QMDESearchLocation::geoAreaTypeFromRawTypeString(const std::optional<std::string>& raw) {
    if (!raw) return GeoAreaType::place;
    for (std::int64_t value = 0; value <= rawValue(GeoAreaType::country); ++value) {
        auto type = static_cast<GeoAreaType>(value);
        if (*raw == stringValue(type)) return type;
    }
    return GeoAreaType::place;
}

GeoAreaType QMDESearchLocation::geoAreaType() const {
    auto text = locRepresentation();
    if (!text) return GeoAreaType::place;
    const auto underscore = text->find('_');
    if (underscore == std::string::npos) return GeoAreaType::place;
    std::string second = text->substr(underscore + 1);
    second = second.substr(0, second.find('_'));
    return geoAreaTypeFromRawTypeString(foundation::lowercased(second));
}

std::optional<std::string> QMDESearchLocation::nameFragment() const {
    auto text = locRepresentation();
    if (!text) return std::nullopt;
    return foundation::lowercased(text->substr(0, text->find('_')));
}

void QMDESearchLocation::awakeFromInsert() {
    NSManagedObject::awakeFromInsert();
    setPrimitiveValueForKey(Value(foundation::Date::now()), "creationDate");
}

}  // namespace quelmodal
