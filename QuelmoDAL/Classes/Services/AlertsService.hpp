#pragma once
// The client of the saved-search alerts ("sns/inquiries"): list a push token's
// alerts, create, patch and delete them, each request with the token client's
// access token as its "Authorization", and refresh the listings stored for an
// alert through the listings client. Completions run on the main queue;
// failures of the token step and of building a document are passed on from
// within the token answer.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/QMSession.hpp"
#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoDAL/Classes/Entities/AlertPayload.hpp"
#include "QuelmoDAL/Classes/Services/ListingsService.hpp"

namespace quelmodal {

class QMDCognitoAuthenticationService;
class QMDEItem;
class QMDESNSSubscription;
class QMDESearchParameter;

/// The mapper a remote API service needs; no operation uses it.
class AlertsDataMapper {
public:
    using ResponseType = std::vector<std::map<std::string, std::string>>;
    using EntityType = std::tuple<>;
    AlertsDataMapper() = default;
    /// One empty value, whatever the input.
    std::vector<EntityType> convert(const std::optional<ResponseType>& response,
                                    const std::optional<foundation::URL>& url) const;
};

class AlertsService : public std::enable_shared_from_this<AlertsService> {
public:
    using DataMapperType = AlertsDataMapper;

    /// One alert as the server lists it.
    struct SearchAlert {
        enum class Status { active, inactive };
        std::string identifier;
        std::string name;
        std::string query;
        Status status = Status::active;

        /// "rent" when the query contains "cht=rent", otherwise "sale".
        std::string offerType() const;
        /// The four keys are required; a status other than "ACTIVE" or "INACTIVE" fails.
        static foundation::Result<SearchAlert> decode(foundation::Decoder& decoder);
    };

    AlertsService(std::shared_ptr<ListingsServiceProtocol> listingsService,
                  std::shared_ptr<qmnetwork::QMSession> session, AlertsDataMapper mapper,
                  std::shared_ptr<QMDCognitoAuthenticationService> cognitoAuthenticationService);
    /// With the default listings client.
    AlertsService(std::shared_ptr<qmnetwork::QMSession> session, AlertsDataMapper mapper,
                  std::shared_ptr<QMDCognitoAuthenticationService> cognitoAuthenticationService);
    /// With the default listings client and the factory's shared token client.
    AlertsService(AlertsDataMapper mapper, std::shared_ptr<qmnetwork::QMSession> session);

    /// A listings client whose mapper writes into `context` (by default the shared object
    /// service's main context), over a URL session of the default configuration.
    static std::shared_ptr<ListingsServiceProtocol> defaultListingsService(
        std::shared_ptr<coredata::NSManagedObjectContext> context = nullptr);

    const std::shared_ptr<ListingsServiceProtocol>& listingsService() const { return listingsService_; }
    /// The context of the listings client's mapper, read anew on each use.
    std::shared_ptr<coredata::NSManagedObjectContext> managedObjectContext() const;
    const std::shared_ptr<qmnetwork::QMSession>& session() const { return session_; }
    const AlertsDataMapper& mapper() const { return mapper_; }
    const std::shared_ptr<QMDCognitoAuthenticationService>& cognitoAuthenticationService() const {
        return cognitoAuthenticationService_;
    }

    template <class T>
    using Completion = foundation::UniqueFunction<void(foundation::Result<T>)>;

    // Each operation must be called on a service held by a shared pointer, from the main
    // thread; released while the token is fetched, it ends without completion.
    void fetchAlerts(const std::string& deviceToken, Completion<std::vector<SearchAlert>> completion);
    /// Writes the answer's identifier and recipient into the subscription (not saved). An
    /// answer without identifier is invalidIdentifier and links nothing.
    void createAlert(const std::shared_ptr<QMDESNSSubscription>& subscription, const std::string& deviceToken,
                     Completion<AlertPayload> completion);
    /// Every creation at once; each answer goes into the subscription its request was made
    /// for. Success with the documents created, in the order they arrived.
    void createAlerts(const std::vector<std::shared_ptr<QMDESNSSubscription>>& subscriptions,
                      const std::string& deviceToken, Completion<std::vector<AlertPayload>> completion);
    void deleteAlert(const std::string& identifier, Completion<void> completion);
    /// Succeeds only when every deletion succeeded (an empty list succeeds); otherwise the
    /// error of the last failed answer. On the main queue.
    void deleteAlerts(const std::vector<std::string>& identifiers, Completion<void> completion);
    /// patchOperationFailed unless the answer has the subscription's identifier and name and
    /// the query sent; the subscription is not changed.
    void patchAlert(const std::shared_ptr<QMDESNSSubscription>& subscription,
                    const std::shared_ptr<QMDESearchParameter>& searchParameter, Completion<void> completion);
    /// Loads the subscription's stored listings anew; those the server no longer returns are
    /// unlinked from this alert (their other alerts keep them), the context is saved, and the
    /// returned records come seen first, then newest first. A failure or an empty answer
    /// changes nothing. On the main queue; without stored listings at once, with none.
    void loadItemsForAlert(const std::shared_ptr<QMDESNSSubscription>& subscription,
                           Completion<std::vector<std::shared_ptr<QMDEItem>>> completion);

    /// The alerts, in order and with repeats, whose identifier no subscription carries.
    static std::vector<SearchAlert> subtract(const std::vector<SearchAlert>& alerts,
                                             const std::vector<std::shared_ptr<QMDESNSSubscription>>& subscriptions);

private:
    using TokenStep = foundation::UniqueFunction<void(std::shared_ptr<AlertsService>, std::optional<std::string>,
                                                      std::optional<std::string>)>;
    void withAccessToken(TokenStep step);

    std::shared_ptr<ListingsServiceProtocol> listingsService_;
    std::shared_ptr<qmnetwork::QMSession> session_;
    AlertsDataMapper mapper_;
    std::shared_ptr<QMDCognitoAuthenticationService> cognitoAuthenticationService_;
};

/// The alerts client for the older code ("AlertsService"): built as the application builds
/// it, with a URL session of the default configuration and the factory's token client.
class AlertsServiceObjc : public foundation::NSObject {
public:
    /// Listings are written into the shared object service's main context.
    AlertsServiceObjc();
    /// Listings are written into `context`.
    explicit AlertsServiceObjc(std::shared_ptr<coredata::NSManagedObjectContext> context);

    std::string className() const override { return "AlertsService"; }
    const std::shared_ptr<AlertsService>& service() const { return service_; }

    /// (records, none) or (empty, the error), where the operation completes.
    void loadItemsForAlert(
        const std::shared_ptr<QMDESNSSubscription>& subscription,
        foundation::UniqueFunction<void(std::vector<std::shared_ptr<QMDEItem>>, foundation::ErrorPtr)> completion);
    /// (the created alert's identifier, none) or (none, the error).
    void createAlertFor(const std::shared_ptr<QMDESNSSubscription>& subscription, const std::string& deviceToken,
                        foundation::UniqueFunction<void(std::optional<std::string>, foundation::ErrorPtr)> completion);

private:
    std::shared_ptr<AlertsService> service_;
};

}  // namespace quelmodal
