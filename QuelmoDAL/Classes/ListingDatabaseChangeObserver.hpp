#pragma once
// Typed callbacks for changed stored listings and saved searches: each
// observer listens to the objects-did-change notification of every object
// context of the process and reports the updated objects of its class (not
// inserted, deleted or refreshed ones) to its weak delegate, synchronously on
// the posting thread. Create observers with create(); the registration ends
// with the observer.

#include <memory>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/ListingStore.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"

namespace quelmodal {

class ListingDatabaseChangeObserver;
class SubscriptionChangeObserver;

class ListingDatabaseChangeObserverDelegate {
public:
    virtual ~ListingDatabaseChangeObserverDelegate() = default;
    /// `listings` is never empty.
    virtual void listingObserver(ListingDatabaseChangeObserver& observer,
                                 const std::vector<std::shared_ptr<QMDEItem>>& listings) = 0;
};

class SubscriptionChangeObserverDelegate {
public:
    virtual ~SubscriptionChangeObserverDelegate() = default;
    /// `subscriptions` is never empty.
    virtual void subscriptionObserver(SubscriptionChangeObserver& observer,
                                      const std::vector<std::shared_ptr<QMDESNSSubscription>>& subscriptions) = 0;
};

class ListingDatabaseChangeObserver : public std::enable_shared_from_this<ListingDatabaseChangeObserver> {
public:
    static std::shared_ptr<ListingDatabaseChangeObserver> create(std::shared_ptr<ListingStore> listingStore);
    ~ListingDatabaseChangeObserver();

    std::shared_ptr<ListingDatabaseChangeObserverDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ListingDatabaseChangeObserverDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ListingStore>& listingStore() const { return listingStore_; }

    /// The notification's handler.
    void managedObjectContextObjectsDidChange(const foundation::Notification& notification);

private:
    explicit ListingDatabaseChangeObserver(std::shared_ptr<ListingStore> listingStore)
        : listingStore_(std::move(listingStore)) {}

    std::weak_ptr<ListingDatabaseChangeObserverDelegate> delegate_;
    std::shared_ptr<ListingStore> listingStore_;
};

class SubscriptionChangeObserver : public std::enable_shared_from_this<SubscriptionChangeObserver> {
public:
    static std::shared_ptr<SubscriptionChangeObserver> create(std::shared_ptr<SubscriptionStore> subscriptionStore);
    ~SubscriptionChangeObserver();

    std::shared_ptr<SubscriptionChangeObserverDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SubscriptionChangeObserverDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<SubscriptionStore>& subscriptionStore() const { return subscriptionStore_; }

    void managedObjectContextObjectsDidChange(const foundation::Notification& notification);

private:
    explicit SubscriptionChangeObserver(std::shared_ptr<SubscriptionStore> subscriptionStore)
        : subscriptionStore_(std::move(subscriptionStore)) {}

    std::weak_ptr<SubscriptionChangeObserverDelegate> delegate_;
    std::shared_ptr<SubscriptionStore> subscriptionStore_;
};

}  // namespace quelmodal
