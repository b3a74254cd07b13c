#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/MapMarkers/QMDEItem+Marker.hpp"

#include "QuelmoApp/Classes/Presentation/ViewControllers/Common/QMAResultMapViewControllerHelper.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

std::shared_ptr<maps::Marker> marker(const quelmodal::QMDEItem& item) {
    auto location = item.geoCLLocation();
    if (!location) return nullptr;
    auto marker = maps::Marker::markerWithPosition(location->coordinate());
    foundation::Value::Dictionary userData;
    userData.set(std::string(kQMAMarkerTitleKey), item.title().value_or(""));
    userData.set(std::string(kQMAMarkerAdvIDKey), item.advID().value_or(""));
    userData.set(std::string(kQMAMarkerStreetKey), item.street().value_or(""));
    userData.set(std::string(kQMAMarkerObjectTypeLabelKey), item.objectCategory().value_or(""));
    marker->setUserData(foundation::Value(std::move(userData)));
    marker->setTitle(item.title().value_or(""));
    marker->setIcon(QMAResultMapViewControllerHelper::markerIconGrey());
    marker->setTappable(true);
    return marker;
}

}  // namespace quelmoapp
