#pragma once
// The store of saved searches with alerts ("SNSSubscription").

#include <memory>
#include <string>

#include "QuelmoDAL/Classes/DataContextHandlers/BaseStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"

namespace quelmodal {

class SubscriptionStore : public BaseStore<QMDESNSSubscription> {
public:
    explicit SubscriptionStore(std::shared_ptr<coredata::NSManagedObjectContext> context)
        : BaseStore<QMDESNSSubscription>(std::move(context)) {}
    /// On the shared main context.
    SubscriptionStore() = default;

    /// The first saved search with `subscriptionID` == id; nothing when none or the fetch fails.
    virtual std::shared_ptr<QMDESNSSubscription> subscriptionWithID(const std::string& id) const;
    /// A new saved search named `name` around a copy of `parameter` (its search locations and
    /// geo areas, not its history or alert), made in the parameter's own context; the parameter
    /// itself when it has no context or the copy fails. Not saved; id, recipient and creation
    /// date stay empty.
    virtual std::shared_ptr<QMDESNSSubscription> createSubscription(
        const std::string& name, const std::shared_ptr<QMDESearchParameter>& parameter);
};

}  // namespace quelmodal
