#pragma once
// The location picker's state and logic: the chosen locations, the
// suggestions for the typed term, the recent searches resolved into
// locations, the built-in popular locations and the device's area.
//
// Every published property announces each change through objectWillChange.
// All state belongs to the main thread. select, selectMultiple, deselect and
// complete do their work in a later main-queue block, so a caller's own change
// right after them is seen first. The search pipeline asks the service at most
// once per 0.5 s, never for fewer than two characters and never for the text
// searched just before; a superseded search is cancelled and never assigned.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Modules/Groundwork/Sources/Servicing.hpp"
#include "Modules/QMServices/Sources/QMServices/GeoAreaService/GeoServiceResponse.hpp"
#include "Modules/QMUtils/Sources/QMUtils/LocationProvider/LocationProvider.hpp"
#include "Platform/Combine/Cancellable.hpp"
#include "Platform/Combine/Published.hpp"
#include "Platform/Foundation/Async.hpp"

namespace searchlocationpicker {

using qmservices::GeoLocation;
/// Location suggestions for a name.
using LocationService = groundwork::ServicePtr<std::string, std::vector<GeoLocation>>;

/// One recent search resolved into locations; `id` is new for every value made.
struct CombinedLocations {
    std::string id;
    std::vector<GeoLocation> locations;

    static CombinedLocations make(std::vector<GeoLocation> locations);
};

/// Progress of finding the device's area.
struct CurrentLocationState {
    enum class Case { loaded, loading, idle, invalidPermissions };
    Case kind = Case::idle;
    /// Only for loaded.
    std::optional<GeoLocation> location;

    static CurrentLocationState loaded(GeoLocation location) { return {Case::loaded, std::move(location)}; }
    static CurrentLocationState loading() { return {Case::loading, std::nullopt}; }
    static CurrentLocationState idle() { return {Case::idle, std::nullopt}; }
    static CurrentLocationState invalidPermissions() { return {Case::invalidPermissions, std::nullopt}; }
    /// The same case, and for loaded equal locations (by id).
    bool operator==(const CurrentLocationState&) const = default;
};

class ViewModel : public combine::ObservableObject,
                  public qmutils::LocationProviderDelegate,
                  public std::enable_shared_from_this<ViewModel> {
public:
    using OnComplete = std::function<void(std::vector<GeoLocation>)>;

    /// The most locations that can be selected.
    static constexpr std::size_t selectionLimit = 8;

    /// The preselection is kept as given (no limit, duplicates stay).
    static std::shared_ptr<ViewModel> create(std::vector<GeoLocation> selectedLocations,
                                             std::vector<std::string> searchHistory, bool isReturningUser,
                                             LocationService locationService, OnComplete onComplete);
    ~ViewModel() override;

    combine::Published<std::vector<CombinedLocations>> recentSearches{this, {}};
    combine::Published<std::vector<GeoLocation>> popularLocations{this, {}};
    combine::Published<std::vector<GeoLocation>> selectedLocations{this, {}};
    combine::Published<std::vector<GeoLocation>> matchingLocations{this, {}};
    combine::Published<CurrentLocationState> currentLocationState{this, CurrentLocationState::idle()};
    /// The search field's text; the screen writes it.
    combine::Published<std::string> searchTerm{this, std::string()};
    combine::Published<bool> returningUser{this, true};

    /// The area found for the device's position; empty until found.
    const std::optional<GeoLocation>& currentLocation() const { return currentLocation_; }
    const std::vector<std::string>& searchHistory() const { return searchHistory_; }
    const std::shared_ptr<qmutils::LocationProvider>& locationProvider() const { return locationProvider_; }

    /// Scheduled: appends `location` unless 8 are selected or its id is.
    void select(GeoLocation location);
    /// Scheduled: the same step for each location, in order.
    void selectMultiple(std::vector<GeoLocation> locations);
    /// Scheduled: removes every selected location with that id.
    void deselect(GeoLocation location);
    /// Scheduled: hands [location], or without one the selection as it is then, to onComplete.
    void complete(std::optional<GeoLocation> location = std::nullopt);
    /// Drives the current-location state; forced asks for permission or reports it missing.
    void fetchCurrentLocation(bool forced);

    /// The service's answer for `term` as typed, or an empty list without a
    /// request for fewer than two user-perceived characters.
    void search(const std::string& term, std::stop_token token,
                foundation::Completion<std::vector<GeoLocation>> completion) const;

    void locationProviderDidChangeAuthorization(qmutils::LocationProviderAuthStatus status) override;
    void locationProvider(qmutils::LocationProviding& provider,
                          const std::vector<corelocation::CLLocation>& didUpdateLocations) override;

private:
    ViewModel(std::vector<GeoLocation> selectedLocations, std::vector<std::string> searchHistory, bool isReturningUser,
              LocationService locationService, OnComplete onComplete);
    void setUp();
    void loadUserData();
    void loadSearchHistory();
    void loadSuggestions();
    void lookUpHistoryEntry(std::vector<std::string> names, std::size_t next, std::vector<GeoLocation> found);
    void applySelection(const GeoLocation& location);
    void setMatchingLocations(std::vector<GeoLocation> locations) { matchingLocations.set(std::move(locations)); }

    LocationService locationService_;
    OnComplete onComplete_;
    std::shared_ptr<qmutils::LocationProvider> locationProvider_;
    std::vector<std::string> searchHistory_;
    bool isReturningUser_;
    std::optional<GeoLocation> currentLocation_;
    combine::AnyCancellable searchCancellable_;
};

}  // namespace searchlocationpicker
