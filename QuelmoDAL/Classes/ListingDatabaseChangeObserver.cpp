/*
 * Turns change notifications of object contexts into typed delegate calls. A factory builds an
 * observer and registers its handler with the default notification center; the handler filters the
 * updated objects down to one class and calls the delegate only when some are left and the
 * delegate still exists. The destructor ends the registration. Both observers follow this path and
 * share the filter and the notification name, but no state.
 */
#include "QuelmoDAL/Classes/ListingDatabaseChangeObserver.hpp"

#include <string>

#include "Platform/CoreData/NSManagedObjectContext.hpp"

namespace quelmodal {

namespace {

// The updated objects of the notification that are of class T; empty when there are none.
template <class T>
std::vector<std::shared_ptr<T>> updatedObjectsOfClassInChange(const foundation::Notification& notification) {
    // Stays empty when the notification carries no updated set, so the handlers need just one
    // emptiness check.
    std::vector<std::shared_ptr<T>> kept;
    const auto* updated = notification.userInfoValue<coredata::NSManagedObjectSet>(coredata::NSUpdatedObjectsKey);
    if (!updated) return kept;
    for (const auto& object : *updated) {
        // The cast gives null for objects of other classes and keeps subclasses of T. The result
        // shares ownership, so the objects stay valid while the delegate works with them.
        if (auto typed = std::dynamic_pointer_cast<T>(object)) kept.push_back(std::move(typed));
    }
    return kept;
}

std::string objectsDidChangeName() {
    return std::string(coredata::NSManagedObjectContext::didChangeObjectsNotification);
}

}  // namespace

std::shared_ptr<ListingDatabaseChangeObserver> ListingDatabaseChangeObserver::create(
    std::shared_ptr<ListingStore> listingStore) {
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<ListingDatabaseChangeObserver> observer(new ListingDatabaseChangeObserver(std::move(listingStore)));
    // Registration takes the shared pointer, so it can only follow construction and cannot move
    // into the constructor.
    foundation::NotificationCenter::defaultCenter()->addObserver(
        observer, &ListingDatabaseChangeObserver::managedObjectContextObjectsDidChange, objectsDidChangeName());
    return observer;
}

ListingDatabaseChangeObserver::~ListingDatabaseChangeObserver() {
    // The observer is named by its raw address because shared_from_this no longer works once the
    // destructor runs.
    foundation::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
}

void ListingDatabaseChangeObserver::managedObjectContextObjectsDidChange(const foundation::Notification& notification) {
    auto listings = updatedObjectsOfClassInChange<QMDEItem>(notification);
    if (listings.empty()) return;
    // The locked pointer keeps the delegate alive until the call below returns.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->listingObserver(*this, listings);
}

std::shared_ptr<SubscriptionChangeObserver> SubscriptionChangeObserver::create(
    std::shared_ptr<SubscriptionStore> subscriptionStore) {
    std::shared_ptr<SubscriptionChangeObserver> observer(new SubscriptionChangeObserver(std::move(subscriptionStore)));
    foundation::NotificationCenter::defaultCenter()->addObserver(
        observer, &SubscriptionChangeObserver::managedObjectContextObjectsDidChange, objectsDidChangeName());
    return observer;
}

SubscriptionChangeObserver::~SubscriptionChangeObserver() {
    foundation::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
}

void SubscriptionChangeObserver::managedObjectContextObjectsDidChange(const foundation::Notification& notification) {
    auto subscriptions = updatedObjectsOfClassInChange<QMDESNSSubscription>(notification);
    // This early return is what keeps the delegate's promise that the list is never empty.
    if (subscriptions.empty()) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->subscriptionObserver(*this, subscriptions);
}

}  // namespace quelmodal
