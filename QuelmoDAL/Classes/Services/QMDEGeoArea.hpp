#pragma once
// Geo areas: the places a search covers, with their token in query location
// fields (locRepresentation) and their display text (uiRepresentation), and
// the transformer through which a stored search keeps its list of areas.
//
// An area has no value equality: lists of areas compare by their tags
// (compareGeoTags).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "Platform/CoreData/NSValueTransformer.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"

namespace quelmodal {

enum class GeoAreaType : std::int64_t {
    place = 0,
    zip = 1,
    region = 2,
    canton = 3,
    citydistrict = 4,
    cityregion = 5,
    country = 6
};

constexpr std::int64_t rawValue(GeoAreaType type) { return static_cast<std::int64_t>(type); }
/// The kind for 0 to 6, none otherwise.
std::optional<GeoAreaType> geoAreaTypeFromRawValue(std::int64_t raw);
/// "place", "zip", "region", "canton", "citydistrict", "cityregion", "country".
std::string_view stringValue(GeoAreaType type);
/// The localised text of "search.geoArea.name." followed by the stringValue.
std::string label(GeoAreaType type);

inline constexpr std::string_view kQMCGeoAreaTypePlace = "place";
inline constexpr std::string_view kQMCGeoAreaTypeZIP = "zip";
inline constexpr std::string_view kQMCGeoAreaTypeRegion = "region";
inline constexpr std::string_view kQMCGeoAreaTypeCanton = "canton";
inline constexpr std::string_view kQMCGeoAreaTypeCityDistrict = "citydistrict";
inline constexpr std::string_view kQMCGeoAreaTypeCityRegion = "cityregion";
inline constexpr std::string_view kQMCGeoAreaTypeCountry = "country";

/// The GeoAreaType of a geo-service location, same name to same name.
GeoAreaType geoAreaType(const qmservices::GeoLocation& location);

/// Immutable; shared between threads freely.
class QMDEGeoArea {
public:
    static constexpr std::string_view archiveClassName = "QuelmoDAL.QMDEGeoArea";

    QMDEGeoArea(std::string name, std::string legacyName, std::optional<std::string> tag, GeoAreaType geoAreaType)
        : name_(std::move(name)), legacyName_(std::move(legacyName)), tag_(std::move(tag)), geoAreaType_(geoAreaType) {}

    const std::string& name() const { return name_; }
    const std::string& legacyName() const { return legacyName_; }
    /// The area's identifier in the geo service.
    const std::optional<std::string>& tag() const { return tag_; }
    GeoAreaType geoAreaType() const { return geoAreaType_; }

    /// legacyName for a place; "<legacyName>_<kind>" for every other kind.
    std::string locRepresentation() const;
    /// For a canton or a region the localised kind, a blank and the name; the name otherwise.
    std::string uiRepresentation() const;

    /// Whether the two lists hold the same tags, in any order (untagged areas skipped).
    static bool compareGeoTags(const std::vector<std::shared_ptr<const QMDEGeoArea>>& lhs,
                               const std::vector<std::shared_ptr<const QMDEGeoArea>>& rhs);

    /// Class-wide, true unless changed; read when the class registers with the archiver.
    static bool supportsSecureCoding();
    static void setSupportsSecureCoding(bool value);
    /// "name", "legacyName", "tag" (none when untagged) as objects, "geoAreaType" as a number.
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const;
    /// None without a name or legacy name, or with a kind outside 0 to 6.
    static std::shared_ptr<QMDEGeoArea> initWithCoder(foundation::NSKeyedUnarchiver& coder);

private:
    std::string name_;
    std::string legacyName_;
    std::optional<std::string> tag_;
    GeoAreaType geoAreaType_;
};

/// Stores a search's list of geo areas; the object model names it by this class name.
class QMDEGeoAreaValueTransformer : public coredata::NSSecureUnarchiveFromDataTransformer {
public:
    /// Registers QMDEGeoArea with the keyed archiver.
    QMDEGeoAreaValueTransformer();
    /// The list class and QMDEGeoArea, in this order.
    std::vector<foundation::ArchiveClass> allowedTopLevelClasses() const override;
    /// A list of geo areas to archive bytes; null for anything else or a failed archive.
    foundation::Value transformedValue(const foundation::Value& value) const override;
    /// Archive bytes to the list of geo areas; null for anything else.
    foundation::Value reverseTransformedValue(const foundation::Value& value) const override;
};

}  // namespace quelmodal
