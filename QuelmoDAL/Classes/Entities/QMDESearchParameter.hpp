#pragma once
// Stored search criteria (entity "SearchParameter"), the search history
// ("SearchHistory") and the older per-location records ("SearchLocation").
//
// A parameter derives its search type (area, radius or polygon) from what it
// holds, compares field by field with another one, clones itself into a
// context and gives the text forms of its geo areas. Numbers are boxed: an
// absent value is distinct from 0.
//
// Used on the queue of the context that owns the record; the clone runs on the
// target context's queue, from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Attributes.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmodal {

class QMDESNSSubscription;
class QMDESearchHistory;
class QMDESearchLocation;

/// A latitude and a longitude.
class QMACoordinate {
public:
    QMACoordinate(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {}
    QMACoordinate() = delete;

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }

private:
    double latitude_;
    double longitude_;
};

/// "<latitude>,<longitude>" as a coordinate: exactly two non-empty parts, each read as a
/// decimal number with "." as the separator whatever the device locale, rounded to 3
/// fractional digits with halves away from zero. A part that is no number reads as NaN.
/// None for an empty text or any other shape.
std::optional<QMACoordinate> coordinates(std::string_view text);

/// Search types.
inline constexpr std::uint16_t QMDESearchTypeArea = 1;
inline constexpr std::uint16_t QMDESearchTypeRadius = 2;
inline constexpr std::uint16_t QMDESearchTypePolygon = 3;

class QMDESearchParameter : public coredata::NSManagedObject {
public:
    static constexpr std::string_view entityName = "SearchParameter";

    // ---- stored attributes ----
    std::optional<std::uint16_t> searchTypeValue() const;
    void setSearchTypeValue(std::optional<std::uint16_t> value);
    /// The areas in the user's order; none when nothing (readable) is stored.
    std::optional<std::vector<std::shared_ptr<const QMDEGeoArea>>> geoLocationAreas() const;
    void setGeoLocationAreas(const std::optional<std::vector<std::shared_ptr<const QMDEGeoArea>>>& areas);
    std::optional<bool> recommendationSearch() const;
    void setRecommendationSearch(std::optional<bool> value);
    std::optional<std::string> offertype() const { return attributes::text(*this, "offertype"); }
    void setOffertype(const std::optional<std::string>& value) { attributes::setText(*this, "offertype", value); }
    std::optional<std::string> city() const { return attributes::text(*this, "city"); }
    void setCity(const std::optional<std::string>& value) { attributes::setText(*this, "city", value); }
    std::optional<std::string> choosetype() const { return attributes::text(*this, "choosetype"); }
    void setChoosetype(const std::optional<std::string>& value) { attributes::setText(*this, "choosetype", value); }
    std::optional<std::string> zip() const { return attributes::text(*this, "zip"); }
    void setZip(const std::optional<std::string>& value) { attributes::setText(*this, "zip", value); }
    std::optional<std::string> nearBy() const { return attributes::text(*this, "nearBy"); }
    void setNearBy(const std::optional<std::string>& value) { attributes::setText(*this, "nearBy", value); }
    std::optional<double> numberRoomsFrom() const { return attributes::decimal(*this, "numberRoomsFrom"); }
    void setNumberRoomsFrom(std::optional<double> value) { attributes::setDecimal(*this, "numberRoomsFrom", value); }
    std::optional<double> numberRoomsTo() const { return attributes::decimal(*this, "numberRoomsTo"); }
    void setNumberRoomsTo(std::optional<double> value) { attributes::setDecimal(*this, "numberRoomsTo", value); }
    std::optional<foundation::Date> availableFrom() const { return attributes::date(*this, "availableFrom"); }
    void setAvailableFrom(std::optional<foundation::Date> value) { attributes::setDate(*this, "availableFrom", value); }
    std::optional<std::int64_t> rentFrom() const { return attributes::whole(*this, "rentFrom"); }
    void setRentFrom(std::optional<std::int64_t> value) { attributes::setWhole(*this, "rentFrom", value); }
    std::optional<std::int64_t> rentTo() const { return attributes::whole(*this, "rentTo"); }
    void setRentTo(std::optional<std::int64_t> value) { attributes::setWhole(*this, "rentTo", value); }
    std::optional<std::int64_t> priceFrom() const { return attributes::whole(*this, "priceFrom"); }
    void setPriceFrom(std::optional<std::int64_t> value) { attributes::setWhole(*this, "priceFrom", value); }
    std::optional<std::int64_t> priceTo() const { return attributes::whole(*this, "priceTo"); }
    void setPriceTo(std::optional<std::int64_t> value) { attributes::setWhole(*this, "priceTo", value); }
    std::optional<std::int64_t> animalAllowed() const { return attributes::whole(*this, "animalAllowed"); }
    void setAnimalAllowed(std::optional<std::int64_t> value) { attributes::setWhole(*this, "animalAllowed", value); }
    std::optional<std::int64_t> appartmentsFrom() const { return attributes::whole(*this, "appartmentsFrom"); }
    void setAppartmentsFrom(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "appartmentsFrom", value);
    }
    std::optional<std::int64_t> appartmentsTo() const { return attributes::whole(*this, "appartmentsTo"); }
    void setAppartmentsTo(std::optional<std::int64_t> value) { attributes::setWhole(*this, "appartmentsTo", value); }
    std::optional<std::int64_t> balcony() const { return attributes::whole(*this, "balcony"); }
    void setBalcony(std::optional<std::int64_t> value) { attributes::setWhole(*this, "balcony", value); }
    std::optional<std::int64_t> builtNew() const { return attributes::whole(*this, "builtNew"); }
    void setBuiltNew(std::optional<std::int64_t> value) { attributes::setWhole(*this, "builtNew", value); }
    std::optional<std::string> country() const { return attributes::text(*this, "country"); }
    void setCountry(const std::optional<std::string>& value) { attributes::setText(*this, "country", value); }
    std::optional<std::int64_t> distanceKindergarten() const {
        return attributes::whole(*this, "distanceKindergarten");
    }
    void setDistanceKindergarten(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "distanceKindergarten", value);
    }
    std::optional<std::int64_t> distancePublicTransport() const {
        return attributes::whole(*this, "distancePublicTransport");
    }
    void setDistancePublicTransport(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "distancePublicTransport", value);
    }
    std::optional<std::int64_t> distanceSchool() const { return attributes::whole(*this, "distanceSchool"); }
    void setDistanceSchool(std::optional<std::int64_t> value) { attributes::setWhole(*this, "distanceSchool", value); }
    std::optional<std::int64_t> distanceSchool2() const { return attributes::whole(*this, "distanceSchool2"); }
    void setDistanceSchool2(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "distanceSchool2", value);
    }
    std::optional<std::string> floor() const { return attributes::text(*this, "floor"); }
    void setFloor(const std::optional<std::string>& value) { attributes::setText(*this, "floor", value); }
    std::optional<std::int64_t> lift() const { return attributes::whole(*this, "lift"); }
    void setLift(std::optional<std::int64_t> value) { attributes::setWhole(*this, "lift", value); }
    std::optional<std::string> location() const { return attributes::text(*this, "location"); }
    void setLocation(const std::optional<std::string>& value) { attributes::setText(*this, "location", value); }
    std::optional<std::string> locationUI() const { return attributes::text(*this, "locationUI"); }
    void setLocationUI(const std::optional<std::string>& value) { attributes::setText(*this, "locationUI", value); }
    std::optional<std::int64_t> minergyBuild() const { return attributes::whole(*this, "minergyBuild"); }
    void setMinergyBuild(std::optional<std::int64_t> value) { attributes::setWhole(*this, "minergyBuild", value); }
    std::optional<std::string> objecttype() const { return attributes::text(*this, "objecttype"); }
    void setObjecttype(const std::optional<std::string>& value) { attributes::setText(*this, "objecttype", value); }
    std::optional<std::string> searchNameId() const { return attributes::text(*this, "searchNameId"); }
    void setSearchNameId(const std::optional<std::string>& value) { attributes::setText(*this, "searchNameId", value); }
    std::optional<std::int64_t> surfacePropertyFrom() const { return attributes::whole(*this, "surfacePropertyFrom"); }
    void setSurfacePropertyFrom(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "surfacePropertyFrom", value);
    }
    std::optional<std::int64_t> surfacePropertyTo() const { return attributes::whole(*this, "surfacePropertyTo"); }
    void setSurfacePropertyTo(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "surfacePropertyTo", value);
    }
    std::optional<std::int64_t> surfaceLivingTo() const { return attributes::whole(*this, "surfaceLivingTo"); }
    void setSurfaceLivingTo(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "surfaceLivingTo", value);
    }
    std::optional<std::int64_t> surfaceLivingFrom() const { return attributes::whole(*this, "surfaceLivingFrom"); }
    void setSurfaceLivingFrom(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "surfaceLivingFrom", value);
    }
    std::optional<std::int64_t> surfaceUsableFrom() const { return attributes::whole(*this, "surfaceUsableFrom"); }
    void setSurfaceUsableFrom(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "surfaceUsableFrom", value);
    }
    std::optional<std::int64_t> surfaceUsableTo() const { return attributes::whole(*this, "surfaceUsableTo"); }
    void setSurfaceUsableTo(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "surfaceUsableTo", value);
    }
    std::optional<std::int64_t> volumeFrom() const { return attributes::whole(*this, "volumeFrom"); }
    void setVolumeFrom(std::optional<std::int64_t> value) { attributes::setWhole(*this, "volumeFrom", value); }
    std::optional<std::int64_t> volumeTo() const { return attributes::whole(*this, "volumeTo"); }
    void setVolumeTo(std::optional<std::int64_t> value) { attributes::setWhole(*this, "volumeTo", value); }
    std::optional<std::int64_t> wheelchair() const { return attributes::whole(*this, "wheelchair"); }
    void setWheelchair(std::optional<std::int64_t> value) { attributes::setWhole(*this, "wheelchair", value); }
    std::optional<double> withinDistance() const { return attributes::decimal(*this, "withinDistance"); }
    void setWithinDistance(std::optional<double> value) { attributes::setDecimal(*this, "withinDistance", value); }
    std::optional<std::string> withinRange() const { return attributes::text(*this, "withinRange"); }
    void setWithinRange(const std::optional<std::string>& value) { attributes::setText(*this, "withinRange", value); }
    std::optional<std::int64_t> yearBuilt() const { return attributes::whole(*this, "yearBuilt"); }
    void setYearBuilt(std::optional<std::int64_t> value) { attributes::setWhole(*this, "yearBuilt", value); }
    std::optional<std::int64_t> yearBuiltFrom() const { return attributes::whole(*this, "yearBuiltFrom"); }
    void setYearBuiltFrom(std::optional<std::int64_t> value) { attributes::setWhole(*this, "yearBuiltFrom", value); }
    std::optional<std::int64_t> yearBuiltTo() const { return attributes::whole(*this, "yearBuiltTo"); }
    void setYearBuiltTo(std::optional<std::int64_t> value) { attributes::setWhole(*this, "yearBuiltTo", value); }
    std::optional<std::int64_t> pictureCount() const { return attributes::whole(*this, "pictureCount"); }
    void setPictureCount(std::optional<std::int64_t> value) { attributes::setWhole(*this, "pictureCount", value); }
    std::optional<foundation::Date> modification() const { return attributes::date(*this, "modification"); }
    void setModification(std::optional<foundation::Date> value) { attributes::setDate(*this, "modification", value); }
    std::optional<foundation::Date> creationDate() const { return attributes::date(*this, "creationDate"); }
    void setCreationDate(std::optional<foundation::Date> value) { attributes::setDate(*this, "creationDate", value); }
    std::optional<std::string> polygonPath() const { return attributes::text(*this, "polygonPath"); }
    void setPolygonPath(const std::optional<std::string>& value) { attributes::setText(*this, "polygonPath", value); }
    std::optional<foundation::Date> searchInquiryTimestamp() const {
        return attributes::date(*this, "searchInquiryTimestamp");
    }
    void setSearchInquiryTimestamp(std::optional<foundation::Date> value) {
        attributes::setDate(*this, "searchInquiryTimestamp", value);
    }
    std::optional<std::string> deepLinkUrl() const { return attributes::text(*this, "deepLinkUrl"); }
    void setDeepLinkUrl(const std::optional<std::string>& value) { attributes::setText(*this, "deepLinkUrl", value); }

    // ---- relationships ----
    std::shared_ptr<QMDESearchHistory> history() const;
    std::shared_ptr<QMDESNSSubscription> snsSubscription() const;
    void setSnsSubscription(const std::shared_ptr<QMDESNSSubscription>& subscription);
    std::vector<std::shared_ptr<QMDESearchLocation>> locations() const;

    // ---- search type ----
    /// The stored type when it is 1 to 3; otherwise derived (radius with nearBy or
    /// withinRange, polygon with polygonPath, else area) and stored.
    std::uint16_t searchType();
    void setSearchType(std::uint16_t type);

    /// No offer type, or "rent" in any case.
    bool isRental() const;
    /// The areas' locRepresentation joined with ","; empty without areas.
    std::string geoAreaRepresentationForLocParameter() const;
    /// The areas' uiRepresentation joined with ",".
    std::string geoAreaRepresentationListForTracking() const;
    /// No area of kind region, canton, citydistrict, cityregion or country.
    bool locationsCompatibleWithRadiusParameter() const;
    bool hasSearchLocationMatchingLocRepresentation(std::string_view locRepresentation) const;
    /// Whether an area's uiRepresentation contains `text` cut at its first "[" and trimmed.
    bool containsUiRepresentationOfSearchLocation(const std::optional<std::string>& text) const;

    /// Field-by-field equality for the history and the alerts: bookkeeping fields are
    /// skipped, absent equals 0, and the search type decides which place fields count.
    static bool searchParameterIsEqualToSearchParameter(const std::shared_ptr<QMDESearchParameter>& lhs,
                                                        const std::shared_ptr<QMDESearchParameter>& rhs);
    /// A new parameter in `context` with every attribute of `parameter` (relationships not
    /// copied); not saved. None, logged, when either is missing.
    static std::shared_ptr<QMDESearchParameter> insertCloneOfParameter(
        const std::shared_ptr<QMDESearchParameter>& parameter,
        const std::shared_ptr<coredata::NSManagedObjectContext>& context);

    // ---- recommendation search (area searches widened to neighbouring postal codes) ----
    using RecommendedAreas = std::optional<std::vector<std::shared_ptr<const QMDEGeoArea>>>;
    /// A recommendation clone of `parameter` whose areas are the recommended ones (when any);
    /// never called back for a missing parameter, one outside a context, or a radius or polygon search.
    static void recommendationParameterFromParameter(
        const std::shared_ptr<QMDESearchParameter>& parameter,
        foundation::UniqueFunction<void(std::shared_ptr<QMDESearchParameter>)> completionHandler);
    /// One recommendation clone per recommended area (empty when there is none); never called
    /// back in the cases of recommendationParameterFromParameter.
    static void recommendationParametersFromParameter(
        const std::shared_ptr<QMDESearchParameter>& parameter,
        foundation::UniqueFunction<void(std::vector<std::shared_ptr<QMDESearchParameter>>)> completionHandler);
    /// Probes every area for one hit, and answers the areas of the postal codes beside those of
    /// the hits (once more widened when 3 or fewer come back); none when no probe found one.
    /// Called back on the main queue; never for a missing parameter, one outside a context, or
    /// a search that is not an area search.
    static void recommendedLocationsForParameter(const std::shared_ptr<QMDESearchParameter>& parameter,
                                                 foundation::UniqueFunction<void(RecommendedAreas)> completionHandler);
    /// The union of the neighbours of every code, without `excludeZIPs`.
    static std::set<std::string> extendedZIPsFromZIPs(const std::set<std::string>& zips,
                                                      const std::set<std::string>& excludeZIPs);
    /// The three codes below (from 1000) and the three above (to 9658); a text that is no
    /// number reads as 0.
    static std::vector<std::string> extendedZIPsFromZIP(const std::string& zip);
    /// The areas of the codes through the geo-area bridge; none at once without codes or context.
    static void locationsForZIPs(const std::optional<std::set<std::string>>& zips,
                                 const std::shared_ptr<coredata::NSManagedObjectContext>& managedObjectContext,
                                 foundation::UniqueFunction<void(RecommendedAreas)> completionHandler);

    /// creationDate now, recommendationSearch NO and no areas, without change notifications.
    void awakeFromInsert() override;
    /// A missing recommendationSearch becomes NO, without change notifications.
    void awakeFromFetch() override;

private:
    std::vector<std::shared_ptr<const QMDEGeoArea>> areas() const;
};

class QMDESearchHistory : public coredata::NSManagedObject {
public:
    static constexpr std::string_view entityName = "SearchHistory";

    std::vector<std::shared_ptr<QMDESearchParameter>> parameters() const;
    /// By creationDate, newest first (parameters without one last).
    std::vector<std::shared_ptr<QMDESearchParameter>> sortedParameters() const;
    /// The newest parameter; none for an empty history.
    std::shared_ptr<QMDESearchParameter> mostRecentParameter() const;
};

class QMDESearchLocation : public coredata::NSManagedObject {
public:
    static constexpr std::string_view entityName = "SearchLocation";

    /// "<name>_<raw type>".
    std::optional<std::string> locRepresentation() const { return attributes::text(*this, "locRepresentation"); }
    void setLocRepresentation(const std::optional<std::string>& value) {
        attributes::setText(*this, "locRepresentation", value);
    }
    std::optional<std::string> uiRepresentation() const { return attributes::text(*this, "uiRepresentation"); }
    void setUiRepresentation(const std::optional<std::string>& value) {
        attributes::setText(*this, "uiRepresentation", value);
    }
    std::optional<foundation::Date> creationDate() const { return attributes::date(*this, "creationDate"); }
    void setCreationDate(std::optional<foundation::Date> value) { attributes::setDate(*this, "creationDate", value); }
    std::shared_ptr<QMDESearchParameter> parameter() const;

    /// The kind named after the "_" of locRepresentation; place without one.
    GeoAreaType geoAreaType() const;
    /// The raw type texts of the seven kinds (lower case); place for none or any other.
    static GeoAreaType geoAreaTypeFromRawTypeString(const std::optional<std::string>& raw);
    /// The part before the first "_", lower-cased; none without locRepresentation.
    std::optional<std::string> nameFragment() const;

    /// creationDate now.
    void awakeFromInsert() override;
};

}  // namespace quelmodal
