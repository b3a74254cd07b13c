/*
 * Builds the declarative location picker and links it to the application. The screen factory
 * chooses an API configuration, turns the stored search history into text terms and gives both to
 * the picker view, along with the preselection and the returning-user flag. Two closures share one
 * string: the tracking closure stores the latest location type in it, and the completion closure
 * reads it for the selection event. Completion also converts the chosen locations to geo areas
 * before it calls the caller back.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController+LocationPicker.hpp"

#include <utility>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/MainView.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMServices/Sources/QMServices/API/QuelmoAPI.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {
using PickerEvent = qmutils::TrackingEvent::SearchLocationPicker;

// The order decides: a usable mock address wins over the stored environment, and the stored
// environment matters just when it is exactly "TEST". A missing or different value means
// production.
qmservices::QuelmoAPI::Configuration pickerAPIConfiguration() {
    // A mock root in "apiBaseUrl" serves the picker as it serves the REST endpoints.
    if (auto mock = qmnetwork::HttpEndpoint::environmentMockApiURL()) {
        // An address that gives no URL falls through to the stored environment instead of failing.
        if (auto root = qmnetwork::QMBaseURL::localhost(*mock).url())
            return qmservices::detail::makeConfiguration(*root, *root);
    }
    auto selected = foundation::UserDefaults::standardUserDefaults()->stringForKey("ENVIRONMENT_SELECTED");
    return selected && *selected == "TEST" ? qmservices::QuelmoAPI::Configuration::sandbox()
                                           : qmservices::QuelmoAPI::Configuration::production();
}
}  // namespace

std::vector<std::string> locationPickerHistoryTerms(
    const std::vector<std::shared_ptr<quelmodal::QMDESearchParameter>>& history) {
    std::vector<std::string> terms;
    for (const auto& parameter : history) {
        if (!parameter) continue;
        auto areas = parameter->geoLocationAreas();
        // Areas can be unset or set but empty, and both are skipped, as are null entries. The
        // result can therefore be shorter than the history, and its indexes do not match it.
        if (!areas || areas->empty()) continue;
        std::string term;
        for (const auto& area : *areas) {
            // Areas named Nord and Mitte give "Nord,Mitte". The comma is added once the term has
            // text, so there is none at the front.
            if (!term.empty()) term += ",";
            term += area->name();
        }
        terms.push_back(std::move(term));
    }
    return terms;
}

uikit::UIViewControllerPtr makeLocationSuggestionScreen(
    const std::vector<qmservices::GeoLocation>& preselectedLocations,
    std::function<void(QMALocationPickerResult)> onComplete) {
    qmservices::QuelmoAPI api(pickerAPIConfiguration(), qmservices::QuelmoAPI::session());
    auto history = locationPickerHistoryTerms(quelmodal::QMDServiceFactory::objectService()->loadSearchHistory());
    const bool returning = UserAccountStore().isReturningUser();
    // The label of the latest choice, sent with the selection event when the picker completes.
    auto interaction = std::make_shared<std::string>();
    // The completion closure outlives this function, so the label sits behind a shared pointer; a
    // captured reference to a local string would dangle by the time the picker completes.
    searchlocationpicker::MainView view(
        preselectedLocations, api.locationsService(), std::move(history), returning,
        [interaction, onComplete = std::move(onComplete)](std::vector<qmservices::GeoLocation> chosen) {
            QMALocationPickerResult result;
            // The geo areas are built before the chosen list is moved into the result. Both lists
            // keep the same order, so entry 0 of each stands for the same place.
            for (const auto& location : chosen) {
                result.legacyLocations.push_back(std::make_shared<quelmodal::QMDEGeoArea>(
                    location.name(), location.legacyName(), location.id, quelmodal::geoAreaType(location)));
            }
            result.locations = std::move(chosen);
            // Sent even if the picker reported no location type before, and ahead of the callback,
            // which may close the screen.
            QMAnalytics::SearchLocationPicker::selectLocation(*interaction).track();
            if (onComplete) onComplete(std::move(result));
        });
    view.onEventTrack = [interaction](PickerEvent event) {
        // Screen events are passed on at once, while a location type just overwrites the label.
        // Three choices in a row thus lead to one selection event carrying the third type.
        if (event.kind == PickerEvent::Kind::screen) {
            QMAnalytics::SearchLocationPicker::screen().track();
        } else if (event.locationType) {
            *interaction = std::string(qmutils::TrackingEvent::rawValue(*event.locationType));
        }
    };
    auto hosting = declarativeui::UIHostingController::create(view);
    hosting->setLaysOutInSafeArea(true);
    hosting->navigationItem()->setBackButtonTitle(std::string());
    // The navigation item takes effect if a caller puts the screen on a navigation stack; the
    // search mask presents it directly.
    hosting->navigationItem()->setHidesBackButton(true);
    hosting->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
    return hosting;
}

}  // namespace quelmoapp
