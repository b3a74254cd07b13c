#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/AppBadgeCounter.hpp"

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

long UIApplicationIconBadge::applicationIconBadgeNumber() const {
    auto application = application_.lock();
    return application ? application->applicationIconBadgeNumber() : 0;
}

void UIApplicationIconBadge::setApplicationIconBadgeNumber(long number) {
    if (auto application = application_.lock()) application->setApplicationIconBadgeNumber(number);
}

std::optional<std::string> UITabBarItemBadge::badgeValue() const {
    auto item = item_.lock();
    return item ? item->badgeValue() : std::nullopt;
}

void UITabBarItemBadge::setBadgeValue(std::optional<std::string> value) {
    if (auto item = item_.lock()) item->setBadgeValue(std::move(value));
}

AppBadgeCounter::AppBadgeCounter(std::shared_ptr<quelmodal::SubscriptionStore> snsStore,
                                 std::shared_ptr<BadgeValueSettable> tab,
                                 std::shared_ptr<ApplicationIconBadgeSettable> app,
                                 std::shared_ptr<foundation::NotificationCenter> notificationCenter)
    : snsStore_(std::move(snsStore)),
      tab_(std::move(tab)),
      app_(std::move(app)),
      notificationCenter_(notificationCenter ? std::move(notificationCenter)
                                             : foundation::NotificationCenter::defaultCenter()) {}

std::shared_ptr<AppBadgeCounter> AppBadgeCounter::create(std::shared_ptr<quelmodal::SubscriptionStore> snsStore,
                                                         std::shared_ptr<BadgeValueSettable> tab,
                                                         std::shared_ptr<ApplicationIconBadgeSettable> app,
                                                         std::shared_ptr<foundation::NotificationCenter> center) {
    auto counter =
        std::make_shared<AppBadgeCounter>(std::move(snsStore), std::move(tab), std::move(app), std::move(center));
    // No sender filter: a save of any context, on any thread, may change what is unseen.
    counter->notificationCenter_->addObserver(
        counter, &AppBadgeCounter::didSave,
        foundation::NotificationName(coredata::NSManagedObjectContext::didSaveObjectsNotification));
    counter->notificationCenter_->addObserver(
        counter, &AppBadgeCounter::applicationDidBecomeActive,
        foundation::NotificationName(uikit::UIApplicationDidBecomeActiveNotification));
    return counter;
}

void AppBadgeCounter::didSave(const foundation::Notification&) {
    executeBlockOnMainThread([](AppBadgeCounter& counter) { counter.updateTabBadge(); });
}

void AppBadgeCounter::applicationDidBecomeActive(const foundation::Notification&) {
    executeBlockOnMainThread([](AppBadgeCounter& counter) {
        if (counter.app_) counter.app_->setApplicationIconBadgeNumber(0);
    });
}

void AppBadgeCounter::executeBlockOnMainThread(foundation::UniqueFunction<void(AppBadgeCounter&)> block) {
    if (foundation::isMainThread()) {
        block(*this);
        return;
    }
    std::weak_ptr<AppBadgeCounter> weak = weak_from_this();
    foundation::DispatchQueue::main()->async([weak, block = std::move(block)]() mutable {
        if (auto counter = weak.lock()) block(*counter);
    });
}

void AppBadgeCounter::updateTabBadge() {
    if (!snsStore_ || !tab_) return;
    long unseen = 0;
    for (const auto& subscription : snsStore_->allObjects()) {
        // A listing in two saved searches counts once for each.
        for (const auto& item : subscription->itemsArray()) {
            if (item && !item->hasSeen()) ++unseen;
        }
    }
    tab_->setBadgeValue(unseen > 0 ? std::optional<std::string>(std::to_string(unseen)) : std::nullopt);
}

}  // namespace quelmoapp
