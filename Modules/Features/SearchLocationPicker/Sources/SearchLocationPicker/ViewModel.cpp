/*
 * Turns four inputs into the picker's published state: typed text into suggestions, history
 * strings into recent searches, the built-in JSON into popular places, and a device position into
 * the current location. All but the JSON go through search, which keeps very short terms from the
 * service. Selection changes and completion are queued on the main queue, so they take effect in
 * call order after the caller returns. Queued blocks and callbacks hold the model weakly and leave
 * its state alone once it is gone.
 */
#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/ViewModel.hpp"

#include <cstdio>
#include <utility>

#include "Modules/Features/SearchLocationPicker/Sources/SearchLocationPicker/SampleData.hpp"
#include "Modules/XCombine/Sources/AsyncThrowingTaskPublisher.hpp"
#include "Platform/Combine/Publishers.hpp"
#include "Platform/CoreLocation/CLGeocoder.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/UUID.hpp"

namespace searchlocationpicker {

namespace {

using Locations = std::vector<GeoLocation>;

void writePickerDebugOutput(const std::string& what, const foundation::ErrorPtr& error) {
    std::fprintf(stderr, "SearchLocationPicker: %s: %s\n", what.c_str(),
                 error ? error->localizedDescription().c_str() : "unknown error");
}

void onMainQueue(foundation::UniqueFunction<void()> block) {
    foundation::DispatchQueue::main()->async(std::move(block));
}

/// The resource's bytes, made once per run on first use.
const foundation::Data& popularLocationsData() {
    // Allocated once and never deleted, so the returned reference stays valid until the process
    // ends, even during static destruction.
    static const auto* data = new foundation::Data(SampleData::popularLocations);
    return *data;
}

}  // namespace

CombinedLocations CombinedLocations::make(std::vector<GeoLocation> locations) {
    // Each call draws a new id, so two history entries that resolve to the same locations still
    // remain distinct.
    return {foundation::UUID().uuidString(), std::move(locations)};
}

std::shared_ptr<ViewModel> ViewModel::create(std::vector<GeoLocation> selectedLocations,
                                             std::vector<std::string> searchHistory, bool isReturningUser,
                                             LocationService locationService, OnComplete onComplete) {
    // Both calls below use weak_from_this, which is empty until a shared_ptr owns the object; that
    // is why they run here and not in the constructor.
    std::shared_ptr<ViewModel> model(new ViewModel(std::move(selectedLocations), std::move(searchHistory),
                                                   isReturningUser, std::move(locationService), std::move(onComplete)));
    model->setUp();
    model->loadUserData();
    return model;
}

ViewModel::ViewModel(std::vector<GeoLocation> selected, std::vector<std::string> searchHistory, bool isReturningUser,
                     LocationService locationService, OnComplete onComplete)
    : locationService_(std::move(locationService)),
      onComplete_(std::move(onComplete)),
      locationProvider_(qmutils::LocationProvider::create()),
      searchHistory_(std::move(searchHistory)),
      isReturningUser_(isReturningUser) {
    selectedLocations.set(std::move(selected));
}

ViewModel::~ViewModel() = default;

void ViewModel::setUp() {
    locationProvider_->setDelegate(weak_from_this());
    currentLocationState.set(CurrentLocationState::loading());

    std::weak_ptr<ViewModel> weak = weak_from_this();
    const auto& main = combine::Scheduler::mainQueue();
    // An unchanged term is dropped, and at most one term per half second passes, the latest of its
    // window. switchToLatest abandons the previous term's lookup when a new one starts, so a slow
    // answer for "Lin" cannot overwrite the one for "Lindmatt".
    searchCancellable_ = searchTerm.publisher()
                             .removeDuplicates()
                             .throttle(0.5, main, true)
                             .map([weak](std::string term) {
                                 auto task = xcombine::AsyncThrowingTaskPublisher<Locations>::create(
                                     [weak, term](std::stop_token token, foundation::Completion<Locations> done) {
                                         // The model is used from the main queue, whichever thread
                                         // runs the task. If it is gone, done still receives an
                                         // empty list, so the task is not left waiting.
                                         onMainQueue([weak, term, token, done = std::move(done)]() mutable {
                                             auto self = weak.lock();
                                             if (!self) return done(Locations{});
                                             self->search(term, token, std::move(done));
                                         });
                                     });
                                 // Errors are absorbed inside the inner publisher: one that
                                 // reached the outer chain would end it, and later typing would
                                 // search nothing. A failed term just gives an empty list.
                                 return task->eraseToAnyPublisher().catchError([](const foundation::ErrorPtr&) {
                                     return combine::Just<Locations>::make(Locations{});
                                 });
                             })
                             .switchToLatest()
                             .receiveOn(main)
                             .assign(weak, &ViewModel::setMatchingLocations);
}

void ViewModel::loadUserData() {
    returningUser.set(isReturningUser_);
    loadSearchHistory();
    loadSuggestions();
}

void ViewModel::search(const std::string& term, std::stop_token token,
                       foundation::Completion<std::vector<GeoLocation>> completion) const {
    // Shorter terms, the empty one included, get an empty list without asking the service. The
    // completion then runs before search returns, so callers must be ready for a synchronous
    // answer.
    if (foundation::characterCount(term) < 2) return completion(Locations{});
    locationService_->execute(term, std::move(token), std::move(completion));
}

// ---- recent searches ----

void ViewModel::loadSearchHistory() {
    // Cleared first because the lookups only append, one element per history entry.
    recentSearches.set({});
    std::weak_ptr<ViewModel> weak = weak_from_this();
    for (const auto& entry : searchHistory_) {
        // Split at every comma, untrimmed: a blank after a comma stays with the next name.
        std::vector<std::string> names;
        // "Lindmatt, Pontval" gives "Lindmatt" and " Pontval". An entry without a comma gives
        // itself, and a trailing comma adds an empty last name.
        std::size_t start = 0;
        for (std::size_t comma; (comma = entry.find(',', start)) != std::string::npos; start = comma + 1) {
            names.push_back(entry.substr(start, comma - start));
        }
        names.push_back(entry.substr(start));
        // Each entry runs as its own chain of lookups, so recentSearches fills in the order the
        // chains finish, which may differ from the history's order.
        onMainQueue([weak, names = std::move(names)]() mutable {
            if (auto self = weak.lock()) self->lookUpHistoryEntry(std::move(names), 0, {});
        });
    }
}

void ViewModel::lookUpHistoryEntry(std::vector<std::string> names, std::size_t next, std::vector<GeoLocation> found) {
    // Names are looked up one after another, each answer starting the next, so found keeps their
    // order. With two names, next goes 0, 1, and at 2 the entry is published. Names that failed or
    // matched nothing are absent from found.
    if (next == names.size()) {
        recentSearches.modify([&](auto& list) { list.push_back(CombinedLocations::make(std::move(found))); });
        return;
    }
    // Copied because names is moved into the completion within the same call, and argument
    // evaluation order is unspecified: names[next] could otherwise index an emptied vector.
    std::string name = names[next];
    std::weak_ptr<ViewModel> weak = weak_from_this();
    search(name, {},
           foundation::completionOn(
               foundation::DispatchQueue::main(),
               foundation::Completion<Locations>([weak, names = std::move(names), next, found = std::move(found)](
                                                     foundation::Result<Locations> answer) mutable {
                   auto self = weak.lock();
                   if (!self) return;
                   // A failed name is logged and skipped; the rest of the entry is still looked
                   // up.
                   if (!answer) {
                       writePickerDebugOutput("the recent search \"" + names[next] + "\" failed", answer.error());
                   } else if (!answer->empty()) {
                       found.push_back(answer->front());
                   }
                   self->lookUpHistoryEntry(std::move(names), next + 1, std::move(found));
               })));
}

// ---- popular locations ----

void ViewModel::loadSuggestions() {
    auto decoded = foundation::JSONDecoder().decode<qmservices::GeoServiceResponse>(popularLocationsData());
    // The JSON is compiled in, so a decoding failure is a mistake in the program itself and stops
    // it at once.
    if (!decoded) foundation::fatalError("SearchLocationPicker: the built-in popular locations do not decode");
    Locations locations;
    for (auto& result : decoded->results) locations.push_back(std::move(result.geoLocation));
    popularLocations.set(std::move(locations));
}

// ---- selection ----

void ViewModel::applySelection(const GeoLocation& location) {
    const auto& selected = selectedLocations.get();
    // Tested when the queued block runs, so of several quick selects each sees what the earlier
    // ones added, and the limit holds.
    if (selected.size() >= selectionLimit) return;
    // Sameness goes by id, not name: geo-city-lindmatt and geo-canton-lindmatt are both called
    // Lindmatt and can be chosen together.
    for (const auto& s : selected) {
        if (s.id == location.id) return;
    }
    selectedLocations.modify([&](auto& list) { list.push_back(location); });
}

void ViewModel::select(GeoLocation location) {
    onMainQueue([weak = weak_from_this(), location = std::move(location)] {
        if (auto self = weak.lock()) self->applySelection(location);
    });
}

void ViewModel::selectMultiple(std::vector<GeoLocation> locations) {
    // One block per location, in the given order, so the earliest ones win when the limit is
    // reached.
    for (auto& location : locations) select(std::move(location));
}

void ViewModel::deselect(GeoLocation location) {
    onMainQueue([weak = weak_from_this(), location = std::move(location)] {
        auto self = weak.lock();
        if (!self) return;
        self->selectedLocations.modify(
            [&](auto& list) { std::erase_if(list, [&](const GeoLocation& s) { return s.id == location.id; }); });
    });
}

void ViewModel::complete(std::optional<GeoLocation> location) {
    onMainQueue([weak = weak_from_this(), location = std::move(location)] {
        auto self = weak.lock();
        if (!self || !self->onComplete_) return;
        // A given location is handed over alone, without the chosen ones. Otherwise the list is
        // read when the block runs, so a select issued just before is included.
        self->onComplete_(location ? Locations{*location} : self->selectedLocations.get());
    });
}

// ---- current location ----

void ViewModel::fetchCurrentLocation(bool forced) {
    // Reset first, so a denied or pending status without forced ends in idle, with no prompt and
    // no error shown.
    currentLocationState.set(CurrentLocationState::idle());
    switch (locationProvider_->authorizationStatus()) {
        case qmutils::LocationProviderAuthStatus::granted:
            currentLocationState.set(CurrentLocationState::loading());
            locationProvider_->startUpdating();
            break;
        case qmutils::LocationProviderAuthStatus::denied:
            if (forced) currentLocationState.set(CurrentLocationState::invalidPermissions());
            break;
        case qmutils::LocationProviderAuthStatus::pending:
            // The user's answer comes back through locationProviderDidChangeAuthorization, which
            // starts the updates if access was granted.
            if (forced) locationProvider_->requestAuthorization();
            break;
    }
}

void ViewModel::locationProviderDidChangeAuthorization(qmutils::LocationProviderAuthStatus status) {
    if (status == qmutils::LocationProviderAuthStatus::granted) locationProvider_->startUpdating();
}

void ViewModel::locationProvider(qmutils::LocationProviding& provider,
                                 const std::vector<corelocation::CLLocation>& didUpdateLocations) {
    if (didUpdateLocations.empty()) return;
    // The provider that reported stops once an area is found; it is held weakly meanwhile.
    std::weak_ptr<qmutils::LocationProvider> reporter;
    // Only the concrete provider can supply a weak pointer. For another implementation reporter
    // stays empty, and the stop at the end is skipped.
    if (auto* concrete = dynamic_cast<qmutils::LocationProvider*>(&provider)) reporter = concrete->weak_from_this();
    std::weak_ptr<ViewModel> weak = weak_from_this();
    // Core Location lists positions oldest first, so the last is the newest.
    corelocation::CLGeocoder::create()->reverseGeocodeLocation(
        didUpdateLocations.back(), [weak, reporter](corelocation::CLGeocodeResult placemarks) {
            // Without a placemark or area the term stays empty, search answers with an empty list,
            // and the state is left unchanged.
            std::string term;
            if (placemarks && !placemarks->empty() && placemarks->front().subAdministrativeArea) {
                term = *placemarks->front().subAdministrativeArea;
            }
            onMainQueue([weak, reporter, term] {
                auto self = weak.lock();
                if (!self) return;
                self->search(
                    term, {},
                    foundation::completionOn(
                        foundation::DispatchQueue::main(),
                        foundation::Completion<Locations>([weak, reporter](foundation::Result<Locations> found) {
                            auto self = weak.lock();
                            if (!self) return;
                            if (!found)
                                return writePickerDebugOutput("the current area's search failed", found.error());
                            // Returning here leaves the provider running, so a later position can
                            // try again.
                            if (found->empty()) return;
                            self->currentLocationState.set(CurrentLocationState::loaded(found->front()));
                            self->currentLocation_ = found->front();
                            if (auto provider = reporter.lock()) provider->stopUpdating();
                        })));
            });
        });
}

}  // namespace searchlocationpicker
