// The location picker's states, opened as the search mask opens it: full
// screen, over the page that asked for it.

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController+LocationPicker.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace quelmoscreens {

namespace locationpickerscreens {

using qmservices::GeoLocation;

// Builds a place as the picker would hand it over. The four entries in each of the name, qm5 and
// URL lists are identical, so a chip reads the same whichever entry the picker takes. The id
// doubles as the URL name: "geo-city-lindmatt" fills both, while "Lindmatt" fills the names.
GeoLocation pickerPlace(const std::string& id, const std::string& name) {
    GeoLocation location;
    location.id = id;
    location.type = GeoLocation::GeoLocationType::place;
    location.names = {{name}, {name}, {name}, {name}};
    location.qm5 = {name, name, name, name};
    location.urlNames = {id, id, id, id};
    return location;
}

// The picker presented without animation, as the mask presents it, over a plain page.
void showPicker(ScreenBuild& build, const std::vector<GeoLocation>& preselected = {}) {
    // The plain page has to be shown first, because it becomes the window's root controller and
    // that controller presents the picker below.
    build.show(std::make_shared<uikit::UIViewController>());
    // The result handler is empty: these screens show the open picker, so a choice reported by it
    // goes nowhere.
    auto picker = quelmoapp::makeLocationSuggestionScreen(preselected, [](quelmoapp::QMALocationPickerResult) {});
    build.window()->rootViewController()->present(picker, false);
    build.settle();
    // The search field takes the focus 0.3 s after the picker appears.
    build.wait(0.5);
}

// Passes no preselection, so the picker opens without chips, and leaves the account store as it
// is, unlike returningUser.
void firstTime(ScreenBuild& build) { showPicker(build); }

// `text` typed into the focused search field, once the suggestions for it show.
void typeAndWaitForSuggestions(ScreenBuild& build, const std::string& text) {
    // The text goes to whatever holds the focus, so the caller must have focused the field. If
    // typing does not succeed, the wait for suggestions is skipped.
    if (!build.type(text)) return;
    build.wait(1);
    build.waitUntil(
        [&] {
            // The top controller is looked up afresh at each check. One that is not a hosting
            // controller casts to null, which counts as not ready yet and not as a failure.
            auto hosting = std::dynamic_pointer_cast<declarativeui::UIHostingController>(build.topViewController());
            // Looks for the section's heading through its localized key, so the check holds in
            // either catalogue language. It proves that the section is there, not which
            // suggestions it lists.
            return hosting && hosting->graph()->findText(
                                  foundation::NSLocalizedString("location.screen.suggestions.location.title"));
        },
        "the suggestions for \"" + text + "\"");
}

// Types straight away: the half second that showPicker waits outlasts the 0.3 s the field needs to
// take the focus.
void suggestionsWithKeyboard(ScreenBuild& build) {
    showPicker(build);
    typeAndWaitForSuggestions(build, "Bel");
}

// Both places enter as a preselection, so the chips need no typing, no tap and no suggestions.
void twoChips(ScreenBuild& build) {
    showPicker(build, {pickerPlace("geo-city-lindmatt", "Lindmatt"), pickerPlace("geo-city-pontval", "Pontval")});
}

// A place chosen, then more typed: the long suggestion names wrap, and the confirm bar rides on
// the keyboard.
void chipWhileTyping(ScreenBuild& build) {
    showPicker(build, {pickerPlace("geo-city-lindmatt", "Lindmatt")});
    // The field is found by its placeholder, so this tap has to come before any text is typed.
    // Without the tap nothing is typed.
    if (!build.tapElement(foundation::NSLocalizedString("search.geoArea.placeholder"))) return;
    typeAndWaitForSuggestions(build, "Lindmatt");
}

void permissionAlert(ScreenBuild& build) {
    // The refusal is set on the shared location source before the picker opens, so it already
    // applies when the row is tapped.
    corelocation::CLLocationSource::shared().setAuthorizationStatus(corelocation::CLAuthorizationStatus::denied);
    showPicker(build);
    build.tapElement(foundation::NSLocalizedString("search.currentLocation"));
    build.settle();
}

void returningUser(ScreenBuild& build) {
    quelmoapp::UserAccountStore().setIsReturningUser(true);
    auto objects = quelmodal::QMDServiceFactory::objectService();
    if (!objects) return build.fail("there is no object service");
    // Each inner list becomes one stored search: the first covers two areas, Lindmatt and Pontval,
    // the second only Seerain. The area vector is created anew in each pass, so no area carries
    // over.
    for (const auto& names : std::vector<std::vector<std::string>>{{"Lindmatt", "Pontval"}, {"Seerain"}}) {
        auto search = objects->insertEmptySearchParameterObject();
        std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>> areas;
        for (const auto& name : names)
            areas.push_back(
                std::make_shared<quelmodal::QMDEGeoArea>(name, name, std::nullopt, quelmodal::GeoAreaType::place));
        search->setGeoLocationAreas(areas);
        search->setSearchType(1);  // an area search, as the history keeps
        objects->addSearchHistoryParameter(search);
    }
    // Opened only now, with the returning flag and both searches already stored.
    showPicker(build);
    build.waitUntil(
        [&] {
            // Waits for "Seerain", which occurs only in the search added last.
            auto hosting = std::dynamic_pointer_cast<declarativeui::UIHostingController>(build.topViewController());
            return hosting && hosting->graph()->findText("Seerain");
        },
        "the recent searches");
}

}  // namespace locationpickerscreens

// Each entry ties a builder to the texts expected on its screen, the English one first and the
// German one second.
void addQuelmoAppLocationPickerScreens(ScreenCatalogue& catalogue) {
    using namespace locationpickerscreens;
    catalogue.add("location-picker", "first-time",
                  "A first-time user opens the picker: the current location, then the popular places.", firstTime,
                  {.listingService = true,
                   .shows = {{"Current location", "Aktueller Standort"}, {"Popular places", "Beliebte Orte"}}});
    catalogue.add("location-picker", "suggestions",
                  "\"Bel\" typed: the suggestions with the keyboard up, the clear button beside the field.",
                  suggestionsWithKeyboard, {.listingService = true, .shows = {{"Suggestions", "Vorschläge"}}});
    // The expected chip text carries the kind of place in brackets, which pickerPlace does not put
    // into the name.
    catalogue.add("location-picker", "two-chips",
                  "Two places chosen: their chips above the list, Done and the Continue bar.", twoChips,
                  {.listingService = true, .shows = {{"Lindmatt (Place)", "Lindmatt (Ort)"}, {"Continue", "Weiter"}}});
    catalogue.add("location-picker", "chip-while-typing",
                  "A place chosen and more typed: long names wrap, Continue sits on the keyboard.", chipWhileTyping,
                  {.listingService = true, .shows = {{"Continue", "Weiter"}, {"Suggestions", "Vorschläge"}}});
    // permissionAlert does not wait for the alert by its text; the text listed here is what
    // identifies it.
    catalogue.add("location-picker", "permission-alert",
                  "The current location tapped with location access refused: the alert with the way to the settings.",
                  permissionAlert,
                  {.listingService = true, .shows = {{"Allow location access", "Standortzugriff erlauben"}}});
    catalogue.add("location-picker", "recent-searches",
                  "A returning user with two past searches: the recent searches, no popular places.", returningUser,
                  {.listingService = true, .shows = {{"Recent searches", "Letzte Suchen"}}});
}

}  // namespace quelmoscreens
