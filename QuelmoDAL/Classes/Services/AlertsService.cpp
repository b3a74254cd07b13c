/*
 * Talks to the alerts server and keeps local subscriptions and their listings in step with its
 * answers. Fetching, creating, patching and deleting all pass through withAccessToken, which hands
 * the step a token and a service pointer that may be null; the step builds a resource, loads it
 * through the session and moves the answer to the main queue. Refreshing an alert's listings takes
 * another path, through the listings client and without that token step, and ends by saving the
 * managed object context. A thin wrapper at the end turns results into pairs of value and error.
 */
#include "QuelmoDAL/Classes/Services/AlertsService.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "Modules/QMNetwork/Sources/QMNetwork/EndPoint.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/HttpResource.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/AlertsServiceError.hpp"
#include "QuelmoDAL/Classes/Services/QMDCognitoAuthenticationService.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmodal {

namespace {

// Document errors of the alerts side go to the crash reporter before the caller sees them.
foundation::ErrorPtr reportedAlertsDocumentError(const foundation::ErrorPtr& error) {
    // Errors of other types pass through unlogged. The error is returned unchanged, so the call
    // can be wrapped around the argument of a completion.
    if (dynamic_cast<const AlertsServiceError*>(error.get())) {
        if (auto tracking = QMDTracking::shared()) tracking->logNonFatalToCrashlyticsQmError(error);
    }
    return error;
}

// Queues the completion even when the caller is already on the main queue, so it runs after the
// current work there and not inside it. Both arguments are moved into the closure, which has to be
// mutable to move the result out again.
template <class T>
void alertsCompleteOnMain(foundation::UniqueFunction<void(foundation::Result<T>)> completion,
                          foundation::Result<T> result) {
    foundation::DispatchQueue::main()->async(
        [completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

// The offer type is handed over as an argument of its own beside the parameter. A null parameter
// is passed on as null, with no offer type.
std::string alertQueryTextOf(const std::shared_ptr<QMDESearchParameter>& parameter) {
    return SearchRequestParameters(parameter, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   parameter ? parameter->offertype() : std::nullopt)
        .asString();
}

}  // namespace

std::vector<AlertsDataMapper::EntityType> AlertsDataMapper::convert(const std::optional<ResponseType>&,
                                                                    const std::optional<foundation::URL>&) const {
    return {EntityType{}};
}

// The whole text is searched, without splitting it into parameters: "q=loft&cht=rent" gives
// "rent", while an empty query gives "sale".
std::string AlertsService::SearchAlert::offerType() const {
    return query.find("cht=rent") != std::string::npos ? "rent" : "sale";
}

// Stops at the first key that fails and returns its error, so a caller gets either a complete
// alert or none.
foundation::Result<AlertsService::SearchAlert> AlertsService::SearchAlert::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    if (!opened) return opened.error();
    auto& container = opened.value();
    SearchAlert alert;
    if (auto r = container.decode(alert.identifier, "identifier"); !r) return r.error();
    if (auto r = container.decode(alert.name, "name"); !r) return r.error();
    if (auto r = container.decode(alert.query, "query"); !r) return r.error();
    // The status is read as plain text and matched exactly, including case: "ACTIVE" is accepted,
    // "active" ends in the data-corrupted error below.
    std::string status;
    if (auto r = container.decode(status, "status"); !r) return r.error();
    if (status == "ACTIVE") {
        alert.status = Status::active;
    } else if (status == "INACTIVE") {
        alert.status = Status::inactive;
    } else {
        return foundation::DecodingError::dataCorruptedError(
            "status", container.codingPath(), "Cannot initialize Status from invalid String value " + status);
    }
    return alert;
}

AlertsService::AlertsService(std::shared_ptr<ListingsServiceProtocol> listingsService,
                             std::shared_ptr<qmnetwork::QMSession> session, AlertsDataMapper mapper,
                             std::shared_ptr<QMDCognitoAuthenticationService> cognitoAuthenticationService)
    : listingsService_(std::move(listingsService)),
      session_(std::move(session)),
      mapper_(std::move(mapper)),
      cognitoAuthenticationService_(std::move(cognitoAuthenticationService)) {}

AlertsService::AlertsService(std::shared_ptr<qmnetwork::QMSession> session, AlertsDataMapper mapper,
                             std::shared_ptr<QMDCognitoAuthenticationService> cognitoAuthenticationService)
    : AlertsService(defaultListingsService(), std::move(session), std::move(mapper),
                    std::move(cognitoAuthenticationService)) {}

// Delegates in two steps: this constructor adds the factory's token client, the one above adds the
// default listings client, and the four-argument one stores everything. Mind the argument order,
// which is reversed against the constructor it calls.
AlertsService::AlertsService(AlertsDataMapper mapper, std::shared_ptr<qmnetwork::QMSession> session)
    : AlertsService(std::move(session), std::move(mapper), QMDServiceFactory::cognitoAuthenticationService()) {}

std::shared_ptr<ListingsServiceProtocol> AlertsService::defaultListingsService(
    std::shared_ptr<coredata::NSManagedObjectContext> context) {
    // A context given by the caller wins. If there is no object service either, the context stays
    // null and goes to the mapper like that.
    if (!context) {
        if (auto objects = QMDServiceFactory::objectService()) context = objects->managedObjectContext();
    }
    // The listings client gets a URL session of its own, separate from the session that carries
    // the alert requests.
    return ListingsService::create(std::make_shared<QMDListingDataMapper>(std::move(context)),
                                   std::make_shared<qmnetwork::URLSessionQMSession>(foundation::URLSession::create(
                                       foundation::URLSessionConfiguration::defaultConfiguration())));
}

std::shared_ptr<coredata::NSManagedObjectContext> AlertsService::managedObjectContext() const {
    // Null when either the listings client or its mapper is missing; loadItemsForAlert then skips
    // the save.
    const auto& mapper = listingsService_ ? listingsService_->mapper() : nullptr;
    return mapper ? mapper->managedObjectContext() : nullptr;
}

void AlertsService::withAccessToken(TokenStep step) {
    // The weak pointer keeps a pending token request from holding the service alive. It is also
    // why the service has to be owned by a shared pointer: otherwise it is empty from the start
    // and the step receives null.
    std::weak_ptr<AlertsService> weakSelf = weak_from_this();
    cognitoAuthenticationService_->retrieveAccessToken(
        [weakSelf, step = std::move(step)](const std::optional<std::string>& type,
                                           const std::optional<std::string>& token) mutable {
            // The step runs even when the service is gone, because only the step holds the
            // completion and can decide whether to report something.
            step(weakSelf.lock(), type, token);
        });
}

void AlertsService::fetchAlerts(const std::string& deviceToken, Completion<std::vector<SearchAlert>> completion) {
    withAccessToken([deviceToken, completion = std::move(completion)](auto self, auto type, auto token) mutable {
        // Tested before self, so a token failure is reported even if the service has been released
        // meanwhile. The other token steps keep the same order.
        if (!type || !token) return completion(CognitoServiceError::make());
        auto resource = qmnetwork::HttpResource<std::vector<SearchAlert>>::get(
            qmnetwork::HttpEndpoint::alerts(deviceToken), qmnetwork::AuthorizationHeader(*type, *token));
        // From here on a released service ends the operation, and the completion is destroyed
        // without being called.
        if (!self) return;
        // The lambda is generic, so the type of self is dependent and the call needs the template
        // keyword to parse.
        self->session_->template load<std::vector<SearchAlert>>(
            resource, [completion = std::move(completion)](foundation::Result<std::vector<SearchAlert>> r) mutable {
                alertsCompleteOnMain(std::move(completion), std::move(r));
            });
    });
}

void AlertsService::createAlert(const std::shared_ptr<QMDESNSSubscription>& subscription,
                                const std::string& deviceToken, Completion<AlertPayload> completion) {
    withAccessToken([subscription, deviceToken, completion = std::move(completion)](auto self, auto type,
                                                                                    auto token) mutable {
        if (!type || !token) return completion(CognitoServiceError::make());
        // The subscription is looked at only after the token has arrived, so a null one is
        // reported from within the token answer, and not at all if the token failed.
        if (!subscription)
            return completion(
                reportedAlertsDocumentError(AlertsServiceError::make(AlertsServiceError::Case::invalidQuery)));
        // The document is built now, so it carries the subscription's values at the time of the
        // token answer, not those at the time of the call.
        auto payload = AlertPayload::create(*subscription, deviceToken);
        if (!payload) return completion(reportedAlertsDocumentError(payload.error()));
        qmnetwork::HttpResource<AlertPayload> resource(
            qmnetwork::HttpEndpoint::createAlert(), qmnetwork::HttpMethod<AlertPayload>::post(payload.value()),
            foundation::JSONEncoder(), qmnetwork::AuthorizationHeader(*type, *token));
        if (!self) return;
        self->session_->template load<AlertPayload>(
            resource, [subscription, completion = std::move(completion)](foundation::Result<AlertPayload> r) mutable {
                // Checking the answer, updating the subscription and calling the completion happen
                // in one block on the main queue, so the caller finds the subscription already
                // linked when the completion runs.
                foundation::DispatchQueue::main()->async(
                    [subscription, r = std::move(r), completion = std::move(completion)]() mutable {
                        if (!r) return completion(r.error());
                        // A missing and an empty identifier are treated alike, and both are
                        // refused before the first setter, so the subscription is never half
                        // updated.
                        if (!r.value().identifier || r.value().identifier->empty())
                            return completion(AlertsServiceError::make(AlertsServiceError::Case::invalidIdentifier));
                        subscription->setSubscriptionID(r.value().identifier);
                        subscription->setRecipient(r.value().recipient);
                        completion(std::move(r));
                    });
            });
    });
}

void AlertsService::createAlerts(const std::vector<std::shared_ptr<QMDESNSSubscription>>& subscriptions,
                                 const std::string& deviceToken, Completion<std::vector<AlertPayload>> completion) {
    // Shared by the completions of all the creations; the last one to finish takes the caller's
    // completion and the collected documents out of it.
    struct Batch {
        std::size_t pending = 0;
        std::vector<AlertPayload> created;
        Completion<std::vector<AlertPayload>> completion;
    };
    auto batch = std::make_shared<Batch>();
    // The full count is set before the first request, because a creation may complete early,
    // within its token answer. Counting up inside the loop could reach zero while requests were
    // still to be started.
    batch->pending = subscriptions.size();
    batch->completion = std::move(completion);
    // Without subscriptions no creation would ever bring the count to zero, so the empty list is
    // answered here.
    if (subscriptions.empty()) {
        return alertsCompleteOnMain(std::move(batch->completion),
                                    foundation::Result<std::vector<AlertPayload>>(std::vector<AlertPayload>{}));
    }
    // Every per-alert completion runs on the main queue (or within the token answer, which
    // is on the main thread), so the batch needs no lock.
    for (const auto& subscription : subscriptions) {
        // Each creation fetches its own token. The service has to stay alive until every token
        // answer is in, since a creation dropped by createAlert does not lower the count and the
        // batch would not finish.
        createAlert(subscription, deviceToken, [batch](foundation::Result<AlertPayload> result) {
            // A failure lowers the count but its error is not kept: of three creations with one
            // failing, the count goes 3, 2, 1, 0 and the caller gets success with two documents.
            // If all fail, the list is empty.
            if (result) batch->created.push_back(result.value());
            if (--batch->pending > 0) return;
            alertsCompleteOnMain(std::move(batch->completion),
                                 foundation::Result<std::vector<AlertPayload>>(std::move(batch->created)));
        });
    }
}

void AlertsService::deleteAlert(const std::string& identifier, Completion<void> completion) {
    withAccessToken([identifier, completion = std::move(completion)](auto self, auto type, auto token) mutable {
        if (!type || !token) return completion(CognitoServiceError::make());
        auto resource = qmnetwork::HttpResource<qmnetwork::NoAnswer>::delete_(
            qmnetwork::HttpEndpoint::alert(identifier), foundation::JSONEncoder(),
            qmnetwork::AuthorizationHeader(*type, *token));
        if (!self) return;
        self->session_->template load<qmnetwork::NoAnswer>(
            resource, [completion = std::move(completion)](foundation::Result<qmnetwork::NoAnswer> r) mutable {
                // The caller has no use for the empty answer type, so only success or the error is
                // carried over.
                foundation::Result<void> outcome = r ? foundation::Result<void>() : foundation::Result<void>(r.error());
                alertsCompleteOnMain(std::move(completion), std::move(outcome));
            });
    });
}

void AlertsService::deleteAlerts(const std::vector<std::string>& identifiers, Completion<void> completion) {
    // One token serves all the deletions, unlike createAlerts, which fetches one for each alert.
    // An empty list therefore needs a token too and fails if there is none.
    withAccessToken([identifiers, completion = std::move(completion)](auto self, auto type, auto token) mutable {
        if (!type || !token) return completion(CognitoServiceError::make());
        if (!self) return;
        if (identifiers.empty()) return alertsCompleteOnMain(std::move(completion), foundation::Result<void>());
        struct Batch {
            // The answers are counted directly in the session's callback, before the move to the
            // main queue, so callbacks may run at the same time and the count, the error and the
            // completion are guarded by this mutex.
            std::mutex mutex;
            std::size_t pending = 0;
            foundation::ErrorPtr lastError;
            Completion<void> completion;
        };
        auto batch = std::make_shared<Batch>();
        // Set before the loop, so that a fast first answer cannot bring the count to zero while
        // later deletions are still to be sent.
        batch->pending = identifiers.size();
        batch->completion = std::move(completion);
        for (const auto& identifier : identifiers) {
            auto resource = qmnetwork::HttpResource<qmnetwork::NoAnswer>::delete_(
                qmnetwork::HttpEndpoint::alert(identifier), foundation::JSONEncoder(),
                qmnetwork::AuthorizationHeader(*type, *token));
            self->session_->template load<qmnetwork::NoAnswer>(
                resource, [batch](foundation::Result<qmnetwork::NoAnswer> r) {
                    // The completion and the error are taken out under the lock and used after it
                    // is released, so nothing is queued while the mutex is held.
                    Completion<void> finished;
                    foundation::ErrorPtr error;
                    {
                        std::lock_guard lock(batch->mutex);
                        // A later failure overwrites an earlier one, in order of arrival: success,
                        // error A, error B reports B. A success does not clear an error, and the
                        // remaining deletions go on after a failure.
                        if (!r) batch->lastError = r.error();
                        if (--batch->pending > 0) return;
                        finished = std::move(batch->completion);
                        error = batch->lastError;
                    }
                    alertsCompleteOnMain(std::move(finished),
                                         error ? foundation::Result<void>(error) : foundation::Result<void>());
                });
        }
    });
}

void AlertsService::patchAlert(const std::shared_ptr<QMDESNSSubscription>& subscription,
                               const std::shared_ptr<QMDESearchParameter>& searchParameter,
                               Completion<void> completion) {
    withAccessToken([subscription, searchParameter, completion = std::move(completion)](auto self, auto type,
                                                                                        auto token) mutable {
        if (!type || !token) return completion(CognitoServiceError::make());
        // Built once and used twice, for the update sent and for the comparison with the answer,
        // so a change to the search parameter during the request cannot affect the check.
        const std::string queryText = alertQueryTextOf(searchParameter);
        if (!subscription)
            return completion(
                reportedAlertsDocumentError(AlertsServiceError::make(AlertsServiceError::Case::invalidIdentifier)));
        auto updates = AlertUpdates::create(*subscription, queryText);
        if (!updates) return completion(reportedAlertsDocumentError(updates.error()));
        qmnetwork::HttpResource<AlertPayload> resource(qmnetwork::HttpEndpoint::alert(*subscription->subscriptionID()),
                                                       qmnetwork::HttpMethod<AlertUpdates>::patch(updates.value()),
                                                       foundation::JSONEncoder(),
                                                       qmnetwork::AuthorizationHeader(*type, *token));
        if (!self) return;
        self->session_->template load<AlertPayload>(
            resource,
            [subscription, queryText, completion = std::move(completion)](foundation::Result<AlertPayload> r) mutable {
                foundation::DispatchQueue::main()->async(
                    [subscription, queryText, r = std::move(r), completion = std::move(completion)]() mutable {
                        if (!r) return completion(r.error());
                        // Both texts are turned into Query values and compared in that form, not
                        // as strings. If either cannot be turned into one, that error is passed on
                        // and the patch does not count as confirmed.
                        auto sent = Query::create(queryText);
                        if (!sent) return completion(sent.error());
                        auto answered = Query::create(r.value().query);
                        if (!answered) return completion(answered.error());
                        // The name, like the identifier below, is read when the answer arrives, so
                        // it is compared with the subscription as it is then. Without a name the
                        // patch cannot be confirmed.
                        const auto name = subscription->name();
                        // All three have to match. An answer with the right identifier and query
                        // but the name "loft" where the subscription says "Loft" ends as
                        // patchOperationFailed.
                        const bool confirmed = subscription->subscriptionID() == r.value().identifier &&
                                               sent.value() == answered.value() && name && *name == r.value().name;
                        if (confirmed) return completion(foundation::Result<void>());
                        completion(reportedAlertsDocumentError(
                            AlertsServiceError::make(AlertsServiceError::Case::patchOperationFailed)));
                    });
            });
    });
}

void AlertsService::loadItemsForAlert(const std::shared_ptr<QMDESNSSubscription>& subscription,
                                      Completion<std::vector<std::shared_ptr<QMDEItem>>> completion) {
    using Items = std::vector<std::shared_ptr<QMDEItem>>;
    // Grouped by listing identifier, so several stored records with the same identifier lead to
    // one requested identifier and are later unlinked together. Records without an identifier are
    // left out: they are neither requested nor unlinked.
    std::map<std::string, Items> stored;
    if (subscription) {
        for (const auto& item : subscription->itemsArray())
            if (auto id = item->advID()) stored[*id].push_back(item);
    }
    // Completes directly inside the call, not through the queue. A null subscription ends here as
    // well, since it leaves the map empty.
    if (stored.empty() || !listingsService_) return completion(Items{});
    std::vector<std::string> ids;
    for (const auto& entry : stored) ids.push_back(entry.first);
    // A strong pointer this time: the service stays alive until the listings arrive, because its
    // context is needed for the save. shared_from_this throws if no shared pointer owns the
    // service.
    auto self = shared_from_this();
    listingsService_->loadListings(ids, [self, subscription, stored = std::move(stored),
                                         completion = std::move(completion)](foundation::Result<Items> loaded) mutable {
        // An empty answer has to stop here, as otherwise every stored listing would count as gone
        // and be unlinked.
        if (!loaded || loaded.value().empty()) return completion(std::move(loaded));
        Items answered = std::move(loaded).value();
        std::set<std::string> answeredIds;
        for (const auto& item : answered)
            if (auto id = item->advID()) answeredIds.insert(*id);
        // A listing the server no longer returns leaves this alert only: other alerts that
        // hold it keep their results.
        for (const auto& [id, items] : stored) {
            // With 10, 11 and 12 stored and 10 and 12 answered, only the records of 11 are
            // unlinked.
            if (answeredIds.count(id)) continue;
            for (const auto& item : items) {
                // Works on a copy of the links and sets it back as a whole, because changing the
                // copy alone would not reach the item.
                auto links = item->subscriptions();
                links.erase(std::remove(links.begin(), links.end(), subscription), links.end());
                item->setSubscriptions(links);
            }
        }
        // Records equal in both seen state and timestamp keep the order of the answer, as the sort
        // is stable.
        std::stable_sort(answered.begin(), answered.end(), [](const auto& a, const auto& b) {
            if (a->hasSeen() != b->hasSeen()) return a->hasSeen();
            return a->timestamp() > b->timestamp();
        });
        // Saved before the completion runs, so the unlinking has been handed to the context by the
        // time the caller gets the records.
        if (auto context = self->managedObjectContext()) saveContext(context);
        completion(std::move(answered));
    });
}

std::vector<AlertsService::SearchAlert> AlertsService::subtract(
    const std::vector<SearchAlert>& alerts, const std::vector<std::shared_ptr<QMDESNSSubscription>>& subscriptions) {
    // Null subscriptions and those without an identifier add nothing to the set, so they remove no
    // alert. With alerts a, b, b, c and a subscription for a, the result is b, b, c.
    std::set<std::string> known;
    for (const auto& subscription : subscriptions)
        if (subscription)
            if (auto identifier = subscription->subscriptionID()) known.insert(*identifier);
    std::vector<SearchAlert> remaining;
    for (const auto& alert : alerts)
        if (!known.count(alert.identifier)) remaining.push_back(alert);
    return remaining;
}

// The null context makes defaultListingsService fall back to the object service's context.
AlertsServiceObjc::AlertsServiceObjc() : AlertsServiceObjc(nullptr) {}

// Creates two URL sessions, one inside the default listings client and one for the alert requests.
AlertsServiceObjc::AlertsServiceObjc(std::shared_ptr<coredata::NSManagedObjectContext> context)
    : service_(std::make_shared<AlertsService>(
          AlertsService::defaultListingsService(std::move(context)),
          std::make_shared<qmnetwork::URLSessionQMSession>(
              foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration())),
          AlertsDataMapper(), QMDServiceFactory::cognitoAuthenticationService())) {}

void AlertsServiceObjc::loadItemsForAlert(
    const std::shared_ptr<QMDESNSSubscription>& subscription,
    foundation::UniqueFunction<void(std::vector<std::shared_ptr<QMDEItem>>, foundation::ErrorPtr)> completion) {
    service_->loadItemsForAlert(subscription,
                                [completion = std::move(completion)](
                                    foundation::Result<std::vector<std::shared_ptr<QMDEItem>>> loaded) mutable {
                                    // One result becomes two arguments: a null error marks
                                    // success, even when the list of records is empty.
                                    if (loaded)
                                        completion(std::move(loaded).value(), nullptr);
                                    else
                                        completion({}, loaded.error());
                                });
}

void AlertsServiceObjc::createAlertFor(
    const std::shared_ptr<QMDESNSSubscription>& subscription, const std::string& deviceToken,
    foundation::UniqueFunction<void(std::optional<std::string>, foundation::ErrorPtr)> completion) {
    // The service is held by this wrapper, so unless someone else shares it, the wrapper must live
    // until the token arrives for the completion to run on success.
    service_->createAlert(subscription, deviceToken,
                          [completion = std::move(completion)](foundation::Result<AlertPayload> created) mutable {
                              // On success the identifier is present and not empty, since
                              // createAlert has already turned an answer without one into an
                              // error.
                              if (created)
                                  completion(created.value().identifier, nullptr);
                              else
                                  completion(std::nullopt, created.error());
                          });
}

}  // namespace quelmodal
