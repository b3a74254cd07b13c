#pragma once
// The legacy object service: the older screens' way to the local object
// store. The service factory creates the one instance over the legacy web
// service of "rs/real-estates"; creating it opens the store, makes sure the one
// search-history record exists and removes the search criteria that belong to
// nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNWebService/QMCNWebService.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Services/QMDPService.hpp"

namespace quelmodal {

class QMDEItem;

// Result-sort keys of the search screens and the service's other exported texts.
inline constexpr std::string_view QMDObjectlistSortTimestamp = "tsc";
inline constexpr std::string_view QMDObjectlistSortPrice = "p";
inline constexpr std::string_view QMDObjectlistSortRooms = "nr";
inline constexpr std::string_view QMDObjectlistSortPlaces = "place";
inline constexpr std::string_view QMDObjectlistSortLocation = "l";
inline constexpr std::string_view QMDObjectlistSortDistance = "distance";
inline constexpr std::string_view QMDObjectlistSortTopOffers = "";
inline constexpr std::string_view QMDObjectlistSortCancelled = "";
inline constexpr std::string_view QMDObjectServiceUserInfoKeySearchType = "QMDObjectServiceUserInfoKeySearchType";
inline constexpr std::string_view kObjectServiceLog = "ObjectServiceLog";

/// A from–to range of the search criteria.
template <class T>
struct QMDRange {
    T from{};
    T to{};
};
inline constexpr QMDRange<std::uint64_t> QMDPriceRangeZero{0, 0};
inline constexpr QMDRange<std::uint64_t> QMDSurfaceRangeZero{0, 0};
inline constexpr QMDRange<double> QMDRoomRangeZero{0.0, 0.0};
inline constexpr QMDRange<std::uint64_t> QMDAppartmentRangeZero{0, 0};
inline constexpr QMDRange<std::uint64_t> QMDVolumeRangeZero{0, 0};
inline constexpr QMDRange<std::uint64_t> QMDYearBuiltRangeZero{0, 0};

class QMDObjectService : public QMDPService, public std::enable_shared_from_this<QMDObjectService> {
public:
    /// Any thread: the store's steps run on its main context's queue.
    static std::shared_ptr<QMDObjectService> initWithWebService(std::shared_ptr<qmcore::QMCNWebService> webService);

    std::string className() const override { return "QMDObjectService"; }

    const std::shared_ptr<qmcore::QMCNWebService>& webService() const { return webService_; }
    /// Null when the store could not be opened.
    const std::shared_ptr<QMDObjectDataContextHandler>& dataContextHandler() const { return dataContextHandler_; }
    /// "https", "api." (production web host) or "apitest." and the product domain, "/listings/listings".
    const foundation::URLComponents& listingsURLComponents() const { return listingsURLComponents_; }

    /// The store's main-queue context; null when the store could not be opened.
    std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext() const;
    /// Saves the store's main context when it has changes.
    void saveData() const;

    using FavouritesCompletion =
        foundation::UniqueFunction<void(std::vector<std::shared_ptr<QMDEItem>>, foundation::ErrorPtr)>;
    /// Reloads every favourite from the REST API (main thread). A favourite the answers no
    /// longer hold gets removedAt now, and loses its favourite flag at the first sync 7 or more
    /// days later; one answered again has removedAt cleared; one whose request failed is left
    /// as it is. When every request fails nothing changes and the completion gets (empty, the
    /// error). Without favourite ids the completion runs before this returns; otherwise later
    /// on the main queue, after the store was saved. `completion` may be empty.
    void syncronizeFavouritesWithCompletion(FavouritesCompletion completion);

    /// Whole days from `startDate` to `endDate` in the current calendar (negative backwards).
    long daysBetween(foundation::Date startDate, foundation::Date endDate) const;

    std::shared_ptr<QMDESearchParameter> insertEmptySearchParameterObject() const;
    std::shared_ptr<QMDESearchParameter> searchParameterForURIRepresentation(const foundation::URL& uri) const;
    std::shared_ptr<QMDESNSSubscription> subscriptionForURIRepresentation(const foundation::URL& uri) const;

    /// Adds a clone of an area or polygon search (not a recommendation) to the history and
    /// returns it; the parameter itself when it is not kept or repeats the newest entry.
    std::shared_ptr<QMDESearchParameter> addSearchHistoryParameter(
        const std::shared_ptr<QMDESearchParameter>& parameter) const;
    /// The history, newest first.
    std::vector<std::shared_ptr<QMDESearchParameter>> loadSearchHistory() const;
    std::shared_ptr<QMDESearchParameter> lastSearchParameter() const;
    /// Removes the entry from the history, deletes it and saves.
    void deleteSearchHistoryItem(const std::shared_ptr<QMDESearchParameter>& parameter) const;
    /// The stored alerts, newest first; empty when there are none.
    std::vector<std::shared_ptr<QMDESNSSubscription>> mostRecentSubscriptions() const;
    bool existsAlertWithParameter(const std::shared_ptr<QMDESearchParameter>& parameter) const;

    static bool isPriceRangeZero(std::uint64_t rangeFrom, std::uint64_t rangeTo) { return !rangeFrom && !rangeTo; }
    static bool isSurfaceRangeZero(std::uint64_t rangeFrom, std::uint64_t rangeTo) { return !rangeFrom && !rangeTo; }
    static bool isRoomRangeZero(double rangeFrom, double rangeTo) { return rangeFrom == 0.0 && rangeTo == 0.0; }
    static bool isAppartmentRangeZero(std::uint64_t rangeFrom, std::uint64_t rangeTo) { return !rangeFrom && !rangeTo; }
    static bool isVolumeRangeZero(std::uint64_t rangeFrom, std::uint64_t rangeTo) { return !rangeFrom && !rangeTo; }
    static bool isYearBuiltRangeZero(std::uint64_t rangeFrom, std::uint64_t rangeTo) { return !rangeFrom && !rangeTo; }
    /// The 27 field names of the legacy listing requests, built once.
    static const std::set<std::string>& requestFieldsList();
    /// "longitude,latitude": writes both (a part that is no number gives 0) and answers true
    /// with at least two parts; otherwise writes nothing.
    static bool extractLatitude(double& latitude, double& longitude, std::string_view geoLocation);
    /// Moves a coordinate pair by a small amount derived from a listing id longer than 8
    /// characters, so listings at one address do not cover each other on the map.
    static void uniqueLatitude(double& latitude, double& longitude, std::string_view advID);
    /// "dd.MM.yyyy:HH:mm:ss" in the Gregorian calendar and the device's time zone.
    static std::string dateStringFromDate(foundation::Date date);

private:
    QMDObjectService() = default;

    std::shared_ptr<qmcore::QMCNWebService> webService_;
    std::shared_ptr<QMDObjectDataContextHandler> dataContextHandler_;
    foundation::URLComponents listingsURLComponents_;
};

}  // namespace quelmodal
