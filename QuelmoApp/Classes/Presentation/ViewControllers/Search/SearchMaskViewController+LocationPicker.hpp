#pragma once
// The declarative location picker as the search mask opens it: its services,
// preselection, history terms and returning-user flag come from the
// application; its tracking events become the analytics catalogue's; its
// result reaches the mask as geo areas and as the picker's own locations.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"

namespace quelmoapp {

/// The picker's result: "locations" as chosen, "legacyLocations" the same as geo areas.
struct QMALocationPickerResult {
    std::vector<qmservices::GeoLocation> locations;
    std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>> legacyLocations;
};

/// The history terms of the picker: per stored search, its areas' names joined with "," (no
/// blank); a search without areas gives no term.
std::vector<std::string> locationPickerHistoryTerms(
    const std::vector<std::shared_ptr<quelmodal::QMDESearchParameter>>& history);

/// The picker screen in a full-screen hosting controller; `onComplete` gets the result on the
/// main thread after the selection event was sent. Closing the screen is the caller's.
uikit::UIViewControllerPtr makeLocationSuggestionScreen(
    const std::vector<qmservices::GeoLocation>& preselectedLocations,
    std::function<void(QMALocationPickerResult)> onComplete);

}  // namespace quelmoapp
