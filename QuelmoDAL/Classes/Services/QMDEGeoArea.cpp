/*
 * Models the areas of a search and converts them between four forms: a raw number for archives, a
 * kind name for query tokens and text keys, a display text, and archive bytes for a stored search.
 * The kind drives most of this: geoAreaType maps it from the geo service, stringValue names it,
 * and locRepresentation and uiRepresentation build on that name. For storage the value transformer
 * passes whole lists to the archive helpers, while encodeWithCoder and initWithCoder handle a
 * single area and must agree on their keys.
 */
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

#include <algorithm>
#include <atomic>

#include "Platform/Foundation/Text.hpp"
#include "QuelmoDAL/Classes/Helpers/ArchivedLists.hpp"
#include "QuelmoDAL/Classes/Helpers/LocalizedStrings.hpp"
#include "QuelmoDAL/Classes/Helpers/RuntimeClasses.hpp"

namespace quelmodal {

using foundation::Value;

namespace {

// The flag is allocated once and never freed, so it stays usable while other static objects are
// destroyed at exit. Being atomic, it can be read and set from different threads.
std::atomic<bool>& geoAreaSecureCoding() {
    static std::atomic<bool>* flag = new std::atomic<bool>(true);
    return *flag;
}

}  // namespace

std::optional<GeoAreaType> geoAreaTypeFromRawValue(std::int64_t raw) {
    // The range check must come before the cast, which would accept numbers that name no kind. It
    // relies on country having the highest raw value: a kind added after it has to become the new
    // limit.
    if (raw < 0 || raw > rawValue(GeoAreaType::country)) return std::nullopt;
    return static_cast<GeoAreaType>(raw);
}

// These names end up in locRepresentation's query tokens and in label's text keys, so changing one
// changes both.
std::string_view stringValue(GeoAreaType type) {
    switch (type) {
        case GeoAreaType::place:
            return kQMCGeoAreaTypePlace;
        case GeoAreaType::zip:
            return kQMCGeoAreaTypeZIP;
        case GeoAreaType::region:
            return kQMCGeoAreaTypeRegion;
        case GeoAreaType::canton:
            return kQMCGeoAreaTypeCanton;
        case GeoAreaType::citydistrict:
            return kQMCGeoAreaTypeCityDistrict;
        case GeoAreaType::cityregion:
            return kQMCGeoAreaTypeCityRegion;
        case GeoAreaType::country:
            return kQMCGeoAreaTypeCountry;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return kQMCGeoAreaTypePlace;
}

std::string label(GeoAreaType type) { return localizedString("search.geoArea.name." + std::string(stringValue(type))); }

GeoAreaType geoAreaType(const qmservices::GeoLocation& location) {
    using Type = qmservices::GeoLocation::GeoLocationType;
    // Mapped name by name, so the two enums need not share their numbering.
    switch (location.type) {
        case Type::canton:
            return GeoAreaType::canton;
        case Type::place:
            return GeoAreaType::place;
        case Type::citydistrict:
            return GeoAreaType::citydistrict;
        case Type::region:
            return GeoAreaType::region;
        case Type::zip:
            return GeoAreaType::zip;
        case Type::country:
            return GeoAreaType::country;
        case Type::cityregion:
            return GeoAreaType::cityregion;
    }
    return GeoAreaType::place;
}

// A legacy name "bern" gives "bern" for a place but "bern_canton" for a canton, which keeps areas
// with the same name apart.
std::string QMDEGeoArea::locRepresentation() const {
    if (geoAreaType_ == GeoAreaType::place) return legacyName_;
    return legacyName_ + "_" + std::string(stringValue(geoAreaType_));
}

std::string QMDEGeoArea::uiRepresentation() const {
    if (geoAreaType_ == GeoAreaType::canton || geoAreaType_ == GeoAreaType::region) {
        return label(geoAreaType_) + " " + name_;
    }
    return name_;
}

// Collects and sorts the tags of each list, then compares them pairwise. Duplicates count: tags
// {a, a, b} differ from {a, b}. A list with no tagged area equals an empty one.
bool QMDEGeoArea::compareGeoTags(const std::vector<std::shared_ptr<const QMDEGeoArea>>& lhs,
                                 const std::vector<std::shared_ptr<const QMDEGeoArea>>& rhs) {
    auto sortedTags = [](const std::vector<std::shared_ptr<const QMDEGeoArea>>& areas) {
        std::vector<std::string> tags;
        for (const auto& area : areas) {
            if (area && area->tag()) tags.push_back(*area->tag());
        }
        // The order has to fit the equality test below: both work on canonical equivalence, so an
        // "é" stored as one character and one stored as "e" plus accent sort to the same position
        // and match.
        std::sort(tags.begin(), tags.end(), [](const std::string& a, const std::string& b) {
            return foundation::canonicalCompare(a, b) == foundation::ComparisonResult::orderedAscending;
        });
        return tags;
    };
    const auto left = sortedTags(lhs);
    const auto right = sortedTags(rhs);
    // The form with both end iterators also returns false for lists of different length, without
    // reading past the shorter one.
    return std::equal(
        left.begin(), left.end(), right.begin(), right.end(),
        [](const std::string& a, const std::string& b) { return foundation::canonicallyEquivalent(a, b); });
}

bool QMDEGeoArea::supportsSecureCoding() { return geoAreaSecureCoding().load(); }
void QMDEGeoArea::setSupportsSecureCoding(bool value) { geoAreaSecureCoding().store(value); }

void QMDEGeoArea::encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
    coder.encodeObject(Value(name_), "name");
    coder.encodeObject(Value(legacyName_), "legacyName");
    coder.encodeObject(tag_ ? Value(*tag_) : Value(), "tag");
    // The kind is archived as its raw number, so renumbering GeoAreaType would change the meaning
    // of stored searches.
    coder.encodeInteger(rawValue(geoAreaType_), "geoAreaType");
}

// Name, legacy name and a known kind are required, and the first one missing ends the decoding
// with null. The tag may be absent; such an area is then skipped by compareGeoTags.
std::shared_ptr<QMDEGeoArea> QMDEGeoArea::initWithCoder(foundation::NSKeyedUnarchiver& coder) {
    auto name = coder.decodeStringForKey("name");
    if (!name) return nullptr;
    auto legacyName = coder.decodeStringForKey("legacyName");
    if (!legacyName) return nullptr;
    auto type = geoAreaTypeFromRawValue(coder.decodeIntegerForKey("geoAreaType"));
    if (!type) return nullptr;
    return std::make_shared<QMDEGeoArea>(std::move(*name), std::move(*legacyName), coder.decodeStringForKey("tag"),
                                         *type);
}

// Registration happens at construction, so the class is known to the archiver before this
// transformer converts anything.
QMDEGeoAreaValueTransformer::QMDEGeoAreaValueTransformer() { registerRuntimeClasses(); }

std::vector<foundation::ArchiveClass> QMDEGeoAreaValueTransformer::allowedTopLevelClasses() const {
    return {foundation::ArchiveClass::NSArray(), foundation::ArchiveClass::of<QMDEGeoArea>()};
}

Value QMDEGeoAreaValueTransformer::transformedValue(const Value& value) const {
    if (!isListOf<QMDEGeoArea>(value)) return Value();
    return archivedList(value);
}

Value QMDEGeoAreaValueTransformer::reverseTransformedValue(const Value& value) const {
    Value list = unarchivedList(value, allowedTopLevelClasses(), false);
    // The allowed classes also admit a single area at the top level, so the result is checked
    // again to be a list before it is returned.
    return isListOf<QMDEGeoArea>(list) ? list : Value();
}

}  // namespace quelmodal
