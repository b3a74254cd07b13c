#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"

namespace quelmodal {

std::shared_ptr<QMDESNSSubscription> SubscriptionStore::subscriptionWithID(const std::string& id) const {
    coredata::NSFetchRequest request = fetchRequest();
    request.setPredicate(coredata::Key("subscriptionID") == foundation::Value(id));
    auto found = typed(fetchQuietly(request));
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<QMDESNSSubscription> SubscriptionStore::createSubscription(
    const std::string& name, const std::shared_ptr<QMDESearchParameter>& parameter) {
    auto subscription = newObject();
    if (!subscription) return nullptr;
    std::shared_ptr<QMDESearchParameter> copy;
    if (parameter && parameter->managedObjectContext()) {
        // A parameter of the search history must not bring the history record and its
        // other searches along, nor may the copy take over another alert.
        copy = std::dynamic_pointer_cast<QMDESearchParameter>(
            deepCopyObjectSkipping(parameter, parameter->managedObjectContext(), {"history", "snsSubscription"}));
    }
    if (!copy) copy = parameter;
    subscription->setName(name);
    subscription->setParameter(copy);
    if (copy) copy->setSnsSubscription(subscription);
    return subscription;
}

}  // namespace quelmodal
