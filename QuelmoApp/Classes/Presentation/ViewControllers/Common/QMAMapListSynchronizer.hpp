#pragma once
// The coupling between the result map and the result list shown beside it or
// below it: one process-wide synchronizer holds each side weakly and passes
// what one side reports on to the other. A side that is gone, or absent,
// receives nothing. Main thread only (the shared instance may be first asked
// for from any thread).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/SDKs/Maps/MapGeometry.hpp"

namespace qmuiviewcontrollers {
class QMUIVCFormConfiguration;
}
namespace quelmodal {
class QMDEItem;
class QMDESearchParameter;
}  // namespace quelmodal

namespace quelmoapp {

class QMAResultMapViewControllerHelper;

inline constexpr std::string_view QMANotificationInitiatePolygonSearch = "QMANotificationInitiatePolygonSearch";
inline constexpr std::string_view QMANotificationUserInfoKeyPolygonPath = "QMANotificationUserInfoKeyPolygonPath";
inline constexpr std::string_view QMANotificationResetPolygonSearch = "QMANotificationResetPolygonSearch";

using QMAListingPtr = std::shared_ptr<quelmodal::QMDEItem>;
using QMAListings = std::vector<QMAListingPtr>;

/// The list side: the result page, the saved-search result list, the watchlist.
class QMASynchronizableList {
public:
    virtual ~QMASynchronizableList() = default;
    virtual void scrollItemToTop(const QMAListingPtr& item, const std::shared_ptr<foundation::NSObject>& sender) = 0;
    virtual bool isPolygonSearchSupported() const = 0;
    virtual bool isMultipleLocationSearchActive() const = 0;
    /// Optional: lists that search an area say so here.
    virtual bool implementsLoadResultsForAreaWithCoordinateBounds() const { return false; }
    virtual void loadResultsForAreaWithCoordinateBounds(const maps::CoordinateBounds&,
                                                        const std::shared_ptr<foundation::NSObject>&) {}
    /// Optional: lists that search a drawn outline say so here.
    virtual bool implementsLoadResultsForPolygonPath() const { return false; }
    virtual void loadResultsForPolygonPath(const std::optional<std::string>&,
                                           const std::shared_ptr<foundation::NSObject>&) {}
};

/// The map side: the result map.
class QMASynchronizableMap {
public:
    virtual ~QMASynchronizableMap() = default;
    virtual void configureWithItems(const QMAListings& items,
                                    const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration,
                                    const std::shared_ptr<quelmodal::QMDESearchParameter>& parameter,
                                    bool updateMapArea) = 0;
    virtual void selectAnnotationForItem(const QMAListingPtr& item, bool zoomIn, bool selected) = 0;
    virtual std::shared_ptr<QMAResultMapViewControllerHelper> helper() const = 0;
    virtual void setHelper(std::shared_ptr<QMAResultMapViewControllerHelper> helper) = 0;
};

/// The synchronizer's own operations.
class QMAMapListSynchronization {
public:
    virtual ~QMAMapListSynchronization() = default;
    virtual void resultListUpdatedWithConfiguration(
        const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration,
        const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter, const QMAListings& allItems,
        const QMAListings& addedItems, bool updateMapArea, const std::shared_ptr<foundation::NSObject>& sender) = 0;
    virtual void itemSelectedInList(const QMAListingPtr& item, bool zoomIn,
                                    const std::shared_ptr<foundation::NSObject>& sender) = 0;
    virtual void itemSelectedInMap(const QMAListingPtr& item, const std::shared_ptr<foundation::NSObject>& sender) = 0;
    virtual void mapRegionUpdatedWithCoordinateBounds(const maps::CoordinateBounds& bounds,
                                                      const std::shared_ptr<foundation::NSObject>& sender) = 0;
    virtual void mapPolygonPathCreated(const std::string& encodedPath) = 0;
    virtual std::shared_ptr<QMASynchronizableMap> map() const = 0;
    virtual void setMap(std::weak_ptr<QMASynchronizableMap> map) = 0;
    virtual std::shared_ptr<QMASynchronizableList> list() const = 0;
    virtual void setList(std::weak_ptr<QMASynchronizableList> list) = 0;
};

class QMAMapListSynchronizer final : public foundation::NSObject,
                                     public QMAMapListSynchronization,
                                     public std::enable_shared_from_this<QMAMapListSynchronizer> {
public:
    static const std::shared_ptr<QMAMapListSynchronizer>& sharedInstance();
    std::string className() const override { return "QMAMapListSynchronizer"; }

    void resultListUpdatedWithConfiguration(
        const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration,
        const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter, const QMAListings& allItems,
        const QMAListings& addedItems, bool updateMapArea, const std::shared_ptr<foundation::NSObject>& sender) override;
    void itemSelectedInList(const QMAListingPtr& item, bool zoomIn,
                            const std::shared_ptr<foundation::NSObject>& sender) override;
    void itemSelectedInMap(const QMAListingPtr& item, const std::shared_ptr<foundation::NSObject>& sender) override;
    void mapRegionUpdatedWithCoordinateBounds(const maps::CoordinateBounds& bounds,
                                              const std::shared_ptr<foundation::NSObject>& sender) override;
    /// On a tablet without a list the search container takes the outline through a notification.
    void mapPolygonPathCreated(const std::string& encodedPath) override;

    std::shared_ptr<QMASynchronizableMap> map() const override { return map_.lock(); }
    void setMap(std::weak_ptr<QMASynchronizableMap> map) override { map_ = std::move(map); }
    std::shared_ptr<QMASynchronizableList> list() const override { return list_.lock(); }
    void setList(std::weak_ptr<QMASynchronizableList> list) override { list_ = std::move(list); }

private:
    std::weak_ptr<QMASynchronizableMap> map_;
    std::weak_ptr<QMASynchronizableList> list_;
};

}  // namespace quelmoapp
