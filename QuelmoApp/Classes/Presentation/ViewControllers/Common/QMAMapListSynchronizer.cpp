#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAMapListSynchronizer.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"

namespace quelmoapp {

const std::shared_ptr<QMAMapListSynchronizer>& QMAMapListSynchronizer::sharedInstance() {
    static const auto* instance = new std::shared_ptr<QMAMapListSynchronizer>(std::make_shared<QMAMapListSynchronizer>());
    return *instance;
}

void QMAMapListSynchronizer::resultListUpdatedWithConfiguration(
    const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration,
    const std::shared_ptr<quelmodal::QMDESearchParameter>& searchParameter, const QMAListings& allItems,
    const QMAListings&, bool updateMapArea, const std::shared_ptr<foundation::NSObject>&) {
    foundation::dispatchPreconditionOnMain("QMAMapListSynchronizer.resultListUpdated");
    if (auto side = map()) side->configureWithItems(allItems, configuration, searchParameter, updateMapArea);
}

void QMAMapListSynchronizer::itemSelectedInList(const QMAListingPtr& item, bool zoomIn,
                                                const std::shared_ptr<foundation::NSObject>&) {
    foundation::dispatchPreconditionOnMain("QMAMapListSynchronizer.itemSelectedInList");
    if (auto side = map()) side->selectAnnotationForItem(item, zoomIn, true);
}

void QMAMapListSynchronizer::itemSelectedInMap(const QMAListingPtr& item,
                                               const std::shared_ptr<foundation::NSObject>& sender) {
    foundation::dispatchPreconditionOnMain("QMAMapListSynchronizer.itemSelectedInMap");
    if (auto side = list()) side->scrollItemToTop(item, sender);
}

void QMAMapListSynchronizer::mapRegionUpdatedWithCoordinateBounds(const maps::CoordinateBounds& bounds,
                                                                  const std::shared_ptr<foundation::NSObject>& sender) {
    foundation::dispatchPreconditionOnMain("QMAMapListSynchronizer.mapRegionUpdated");
    auto side = list();
    if (side && side->implementsLoadResultsForAreaWithCoordinateBounds())
        side->loadResultsForAreaWithCoordinateBounds(bounds, sender);
}

void QMAMapListSynchronizer::mapPolygonPathCreated(const std::string& encodedPath) {
    foundation::dispatchPreconditionOnMain("QMAMapListSynchronizer.mapPolygonPathCreated");
    auto side = list();
    if (qmcore::isPad() && !side) {
        foundation::NotificationCenter::defaultCenter()->post(
            std::string(QMANotificationInitiatePolygonSearch), shared_from_this(),
            foundation::NotificationUserInfo{{std::string(QMANotificationUserInfoKeyPolygonPath), encodedPath}});
        return;
    }
    if (side && side->implementsLoadResultsForPolygonPath()) side->loadResultsForPolygonPath(encodedPath, nullptr);
}

}  // namespace quelmoapp
