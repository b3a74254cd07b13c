#pragma once
// The full-screen location picker: a search field with a back button and the
// bar's trailing item, the chosen locations as chips, the list of suggestions
// or of the current location, recent searches and popular places, and a
// confirm bar while something is chosen. A thin layer over ViewModel: every
// state it shows is a published property there, every tap one operation.
//
// Making a MainView sets four process-wide appearance values for every table
// view, scroll view and navigation bar made afterwards (clear separators,
// keyboard dismissed on drag, one navigation-bar appearance without shadow on
// the system background, and from iOS 15 no section-header top padding).

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/TrackingEvent+SearchLocationPicker.hpp"
#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/ViewModel.hpp"
#include "Platform/DeclarativeUI/State.hpp"
#include "Platform/DeclarativeUI/View.hpp"

namespace searchlocationpicker {

/// The process-wide appearance values the picker sets when a screen is made.
void applyLocationPickerAppearance();

struct MainView {
    using EventTracker = std::function<void(qmutils::TrackingEvent::SearchLocationPicker)>;

    declarativeui::Environment<declarativeui::PresentationMode> presentationMode{
        &declarativeui::EnvironmentValues::presentationMode};
    declarativeui::ObservedObject<ViewModel> model;
    declarativeui::FocusState<bool> focused{false};
    /// Set by the host after creation; nil does nothing.
    EventTracker onEventTrack;

    /// Makes the view model from exactly these arguments.
    MainView(std::vector<GeoLocation> selectedLocations, LocationService locationService,
             std::vector<std::string> searchHistory, bool isReturningUser, ViewModel::OnComplete onComplete);
    explicit MainView(std::shared_ptr<ViewModel> model);

    auto dynamicProperties() { return std::tie(presentationMode, model, focused); }
    declarativeui::AnyView body() const;

private:
    declarativeui::AnyView bar() const;
    declarativeui::AnyView searchField() const;
    declarativeui::AnyView trailingItem() const;
    declarativeui::AnyView list() const;
    declarativeui::AnyView confirmBar() const;
    void track(qmutils::TrackingEvent::SearchLocationPicker event) const;
    void confirm() const;
};

}  // namespace searchlocationpicker
