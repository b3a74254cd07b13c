/*
 * Serves as the entry point to stored listings, searches, history and alerts, and keeps favourites
 * in step with the listings back end. Most methods pass through to dataContextHandler_, which may
 * be null; they then return null, an empty list or the argument itself, or do nothing. The
 * favourites sync is the one asynchronous path: it splits the ids into batches, gathers the
 * answers in one shared state, and the last answer applies the result, saves and calls the
 * completion. The static helpers at the end work without the service's state: they parse and shift
 * coordinates and format dates.
 */
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "Platform/Foundation/Calendar.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStoreObjc.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/Array+Additions.hpp"
#include "QuelmoDAL/Classes/Services/ListingsService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmodal {

namespace {

// The answers of one favourites sync, gathered on the main queue.
struct FavouritesSyncState {
    // The favourites as they were when the sync began; finishFavouritesSyncOf judges these and not
    // a fresh query.
    std::vector<std::shared_ptr<QMDEItem>> favourites;
    // Batches still unanswered. A plain counter is enough because the answers arrive on one queue.
    std::size_t pending = 0;
    std::vector<std::shared_ptr<QMDEItem>> returned;
    // Ids whose batch ended in an error. Nothing is known about them, so their favourites must not
    // be taken for removed ones.
    std::set<std::string> failedIds;
    foundation::ErrorPtr lastError;
    // Set by the first batch without an error, even one with no items. It tells "everything
    // failed" from "nothing was found".
    bool anyAnswered = false;
    QMDObjectService::FavouritesCompletion completion;
};

// strtod skips leading blanks, stops at the first character that is not part of the number and
// gives 0 for text without one: " 8.5x" gives 8.5, "abc" gives 0.
double leadingNumberOfGeoPart(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Runs once, after the last batch. If no batch was answered it reports the last error and changes
// no favourite. Otherwise each favourite is back online, unknown because its batch failed, or
// missing: a missing one is first stamped with the current date and loses its favourite mark in a
// later sync, once seven days have passed.
void finishFavouritesSyncOf(const QMDObjectService& service, FavouritesSyncState& state) {
    if (!state.anyAnswered) {
        if (state.completion) state.completion({}, state.lastError);
        return;
    }
    std::set<std::string> returnedIds;
    for (const auto& item : state.returned) {
        if (auto id = item->advID()) returnedIds.insert(*id);
    }
    const foundation::Date now = foundation::Date::now();
    for (const auto& favourite : state.favourites) {
        const auto id = favourite->advID();
        if (id && returnedIds.count(*id)) {
            // Back in the answers: no longer offline.
            if (favourite->removedAt()) favourite->setRemovedAt(std::nullopt);
            continue;
        }
        // Must stand before the removal logic, otherwise a network error would start or finish the
        // seven-day countdown.
        if (id && state.failedIds.count(*id)) continue;
        if (auto removedAt = favourite->removedAt()) {
            // daysBetween counts full days: stamped on a Monday at noon, a listing still missing
            // the next Monday at 11:00 counts 6 and stays, at 12:00 it counts 7 and is dropped. A
            // favourite without an id also comes this way, as it can never be among the returned
            // ones.
            if (service.daysBetween(*removedAt, now) >= 7) favourite->setIsFavourited(false);
        } else {
            favourite->setRemovedAt(now);
        }
    }
    // Saved through the factory's shared service, not the one passed in, and before the
    // completion, so the caller sees the stored state.
    if (auto shared = QMDServiceFactory::objectService()) shared->saveData();
    // After a partial failure the completion still gets a null error, with just the items of the
    // batches that succeeded.
    if (state.completion) state.completion(std::move(state.returned), nullptr);
}

}  // namespace

std::shared_ptr<QMDObjectService> QMDObjectService::initWithWebService(
    std::shared_ptr<qmcore::QMCNWebService> webService) {
    std::shared_ptr<QMDObjectService> service(new QMDObjectService());
    service->webService_ = std::move(webService);

    const std::string baseHost = service->webService_ ? service->webService_->baseURL().host().value_or("") : "";
    // rfind with position 0 tests whether the host starts with the production subdomain. A missing
    // web service or host is compared as an empty text.
    const std::string prefix = baseHost.rfind(kQMDServiceSubDomainProdPath, 0) == 0 ? "api." : "apitest.";
    service->listingsURLComponents_.setScheme("https");
    service->listingsURLComponents_.setHost(prefix + std::string(kQMDServiceDomainPath));
    service->listingsURLComponents_.setPath("/listings/listings");

    service->dataContextHandler_ = QMDObjectDataContextHandler::create();
    if (auto& store = service->dataContextHandler_) {
        if (auto context = store->managedObjectContext()) {
            // The history record is made (and saved) when missing; the answer itself is not needed.
            context->performAndWait([&] { store->searchHistory(); });
        }
        store->deleteStaleSearchParameterObjects();
    }
    return service;
}

std::shared_ptr<coredata::NSManagedObjectContext> QMDObjectService::managedObjectContext() const {
    return dataContextHandler_ ? dataContextHandler_->managedObjectContext() : nullptr;
}

void QMDObjectService::saveData() const {
    if (dataContextHandler_) dataContextHandler_->saveData();
}

}  // namespace quelmodal

namespace quelmodal {

// Full calendar days from start to end, negative when the end lies before the start. The sync
// relies on partial days being dropped.
long QMDObjectService::daysBetween(foundation::Date startDate, foundation::Date endDate) const {
    auto components =
        foundation::Calendar::current().dateComponents({foundation::CalendarComponent::day}, startDate, endDate);
    return components.value(foundation::CalendarComponent::day).value_or(0);
}

// Loads the current state of all favourites and updates their removal marks. The completion runs
// at once when there is nothing to ask for, else after the last batch.
void QMDObjectService::syncronizeFavouritesWithCompletion(FavouritesCompletion completion) {
    auto state = std::make_shared<FavouritesSyncState>();
    state->favourites = ListingStoreObjc().allFavouritedListings();
    state->completion = std::move(completion);
    std::vector<std::string> ids;
    for (const auto& favourite : state->favourites) {
        if (auto id = favourite->advID()) ids.push_back(*id);
    }
    // Without this exit there would be no batch, no answer would arrive and the completion would
    // never run.
    if (ids.empty()) {
        if (state->completion) state->completion(state->favourites, nullptr);
        return;
    }
    // One load per batch of the listings client, so that the ids of a failed request are known
    // and their favourites left alone.
    const auto pieces = chunked(ids, ListingsService::idsPerRequest);
    // Set in full before the first load starts. Counting up inside the loop could let an early
    // answer bring it to 0 and finish the sync while batches are still to be sent.
    state->pending = pieces.size();
    auto listings = std::make_shared<ListingsServiceObjc>(managedObjectContext());
    auto self = shared_from_this();
    for (const auto& piece : pieces) {
        // The captures keep the service, the shared state and the listings client alive until the
        // last answer; piece is copied so that a failed batch knows its own ids.
        listings->loadListings(piece, [self, state, listings, piece](std::vector<std::shared_ptr<QMDEItem>> items,
                                                                     foundation::ErrorPtr error) {
            if (error) {
                state->lastError = error;
                state->failedIds.insert(piece.begin(), piece.end());
            } else {
                state->anyAnswered = true;
                state->returned.insert(state->returned.end(), items.begin(), items.end());
            }
            // With three batches the counter goes 2, 1, 0, and only the third answer goes on to
            // finish, in whatever order they arrive.
            if (--state->pending > 0) return;
            finishFavouritesSyncOf(*self, *state);
        });
    }
}

std::shared_ptr<QMDESearchParameter> QMDObjectService::insertEmptySearchParameterObject() const {
    return dataContextHandler_ ? dataContextHandler_->insertEmptySearchParameterObject() : nullptr;
}

std::shared_ptr<QMDESearchParameter> QMDObjectService::searchParameterForURIRepresentation(
    const foundation::URL& uri) const {
    if (!dataContextHandler_) return nullptr;
    // The handler's object is cast at run time, so a URI that leads to another kind of object
    // gives null instead of a wrongly typed pointer.
    return std::dynamic_pointer_cast<QMDESearchParameter>(
        dataContextHandler_->searchParameterForURIRepresentation(uri));
}

std::shared_ptr<QMDESNSSubscription> QMDObjectService::subscriptionForURIRepresentation(
    const foundation::URL& uri) const {
    if (!dataContextHandler_) return nullptr;
    return std::dynamic_pointer_cast<QMDESNSSubscription>(dataContextHandler_->subscriptionForURIRepresentation(uri));
}

// Adds a copy of the search to the history and returns that copy. When nothing is added the
// argument comes back unchanged, so a caller should go on with the returned object and not assume
// it is a new one.
std::shared_ptr<QMDESearchParameter> QMDObjectService::addSearchHistoryParameter(
    const std::shared_ptr<QMDESearchParameter>& parameter) const {
    if (!parameter || !dataContextHandler_) return parameter;
    const std::uint16_t type = parameter->searchType();
    // Only search types 1 and 3 enter the history, and recommendation searches do not; an unset
    // recommendation flag counts as false.
    if ((type != 1 && type != 3) || parameter->recommendationSearch().value_or(false)) return parameter;
    auto history = dataContextHandler_->searchHistory();
    // Read before the clone is made, so the comparison below is against the history as it was.
    // Only this latest entry is compared: repeating a search at once adds nothing, but A, B, A
    // passes the second A to the handler again.
    auto mostRecent = history ? history->mostRecentParameter() : nullptr;
    // The history gets a clone, so later edits to the caller's parameter do not rewrite the
    // recorded search. It is created in the parameter's own context.
    auto clone = QMDESearchParameter::insertCloneOfParameter(parameter, parameter->managedObjectContext());
    if (!clone) return parameter;
    if (mostRecent && QMDESearchParameter::searchParameterIsEqualToSearchParameter(mostRecent, clone)) {
        // The clone stays unattached; the next start's clean-up removes it.
        return parameter;
    }
    dataContextHandler_->addHistorySearchParameter(clone);
    return clone;
}

std::vector<std::shared_ptr<QMDESearchParameter>> QMDObjectService::loadSearchHistory() const {
    auto history = dataContextHandler_ ? dataContextHandler_->searchHistory() : nullptr;
    return history ? history->sortedParameters() : std::vector<std::shared_ptr<QMDESearchParameter>>{};
}

std::shared_ptr<QMDESearchParameter> QMDObjectService::lastSearchParameter() const {
    auto history = loadSearchHistory();
    // Takes the front of sortedParameters, so the answer depends on that order; an empty history
    // gives null.
    return history.empty() ? nullptr : history.front();
}

void QMDObjectService::deleteSearchHistoryItem(const std::shared_ptr<QMDESearchParameter>& parameter) const {
    if (dataContextHandler_ && parameter) dataContextHandler_->removeHistorySearchParameter(parameter);
}

std::vector<std::shared_ptr<QMDESNSSubscription>> QMDObjectService::mostRecentSubscriptions() const {
    if (!dataContextHandler_) return {};
    return dataContextHandler_->snsSubscriptions().value_or(std::vector<std::shared_ptr<QMDESNSSubscription>>{});
}

bool QMDObjectService::existsAlertWithParameter(const std::shared_ptr<QMDESearchParameter>& parameter) const {
    for (const auto& subscription : mostRecentSubscriptions()) {
        // Compared with the same test as the history uses, not by pointer, so an alert made from
        // another copy of the search is found too.
        if (QMDESearchParameter::searchParameterIsEqualToSearchParameter(subscription->parameter(), parameter))
            return true;
    }
    return false;
}

const std::set<std::string>& QMDObjectService::requestFieldsList() {
    // Built on first use and never freed, so the returned reference stays valid until the process
    // ends. A set iterates in sorted order, so the order written here has no effect.
    static const auto* const fields = new std::set<std::string>{"advId",
                                                                "title",
                                                                "street",
                                                                "zip",
                                                                "city",
                                                                "surfaceLiving",
                                                                "numberRooms",
                                                                "offerType",
                                                                "objectType",
                                                                "objectCategory",
                                                                "sellingPrice",
                                                                "currency",
                                                                "score",
                                                                "pictures",
                                                                "picFilename1",
                                                                "geoLocation",
                                                                "objectTypeLabel",
                                                                "timestamp",
                                                                "searchInquiryTimestamp",
                                                                "externalUrls",
                                                                "listingType",
                                                                "interestedFormType",
                                                                "contactPhone",
                                                                "bundleId",
                                                                "remoteViewing",
                                                                "agencyId",
                                                                "priceUnit"};
    return *fields;
}

// Reads "longitude,latitude", the reverse of the parameter order: "8.54,47.37" sets longitude to
// 8.54 and latitude to 47.37. Without a comma it returns false and leaves both outputs alone. A
// part that is not a number becomes 0 and still returns true; parts after the second are ignored.
bool QMDObjectService::extractLatitude(double& latitude, double& longitude, std::string_view geoLocation) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto comma = geoLocation.find(',', start);
        parts.emplace_back(
            geoLocation.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // Leaves only after the last part has been added, so even an empty text yields one part
        // and the size check below rejects it.
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (parts.size() < 2) return false;
    longitude = leadingNumberOfGeoPart(parts[0]);
    latitude = leadingNumberOfGeoPart(parts[1]);
    return true;
}

// Shifts a coordinate by a small amount derived from the listing id, so listings at the same point
// can be drawn apart. The shift depends on the id alone, so a listing gets the same one every
// time. Ids of up to 8 characters are left where they are; the outputs must already hold a
// position, as they are adjusted and not set.
void QMDObjectService::uniqueLatitude(double& latitude, double& longitude, std::string_view advID) {
    if (advID.size() <= 8) return;
    const std::string tail(advID.substr(7));
    // For the id "123456799" the tail from index 7 is "99", so n is 99. A tail that does not start
    // with a number gives 0 and thus no shift.
    const long long n = std::strtoll(tail.c_str(), nullptr, 10);
    double d = static_cast<double>(n) / 1000000.0;
    // Halves the larger shifts: 99 gives 0.000099, which becomes 0.0000495, while 56 gives
    // 0.000056 and stays.
    if (d > 0.00006) d /= 2;
    // The remainder picks one of eight directions in steps round the point. 99 % 8 is 3, so
    // latitude falls and longitude rises by 0.0000495; 56 % 8 is 0, so only latitude rises.
    switch (n % 8) {
        case 0:
            latitude += d;
            break;
        case 1:
            latitude += d;
            longitude += d;
            break;
        case 2:
            longitude += d;
            break;
        case 3:
            latitude -= d;
            longitude += d;
            break;
        case 4:
            latitude -= d;
            break;
        case 5:
            latitude -= d;
            longitude -= d;
            break;
        case 6:
            longitude -= d;
            break;
        // Takes remainder 7, and negative remainders as well.
        default:
            latitude += d;
            longitude -= d;
            break;
    }
}

std::string QMDObjectService::dateStringFromDate(foundation::Date date) {
    // A fixed Gregorian calendar, so the year does not change with the calendar set on the device.
    const foundation::Calendar calendar(foundation::Calendar::Identifier::gregorian);
    using C = foundation::CalendarComponent;
    char text[64];
    // Day, month and time are padded to two digits, with a colon between date and time: 5 March
    // 2024, 07:08:09 gives "05.03.2024:07:08:09".
    std::snprintf(text, sizeof text, "%02li.%02li.%li:%02li:%02li:%02li", calendar.component(C::day, date),
                  calendar.component(C::month, date), calendar.component(C::year, date),
                  calendar.component(C::hour, date), calendar.component(C::minute, date),
                  calendar.component(C::second, date));
    return text;
}

}  // namespace quelmodal
