#pragma once
// The alerts tab's badge: the number of listings that the saved searches have
// received and the user has not seen yet, recounted from the store after every
// save of any object context; and the application icon badge, cleared on every
// activation. No count is made at creation: the badge changes with the first
// save. The counter reaches the application and the tab item only through two
// small interfaces, so tests give it plain objects.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NotificationCenter.hpp"

namespace uikit {
class UIApplication;
class UITabBarItem;
}  // namespace uikit

namespace quelmodal {
class SubscriptionStore;
}

namespace quelmoapp {

class ApplicationIconBadgeSettable {
public:
    virtual ~ApplicationIconBadgeSettable() = default;
    virtual long applicationIconBadgeNumber() const = 0;
    virtual void setApplicationIconBadgeNumber(long number) = 0;
};

class BadgeValueSettable {
public:
    virtual ~BadgeValueSettable() = default;
    virtual std::optional<std::string> badgeValue() const = 0;
    virtual void setBadgeValue(std::optional<std::string> value) = 0;
};

/// The application's icon badge; nothing happens once the application is gone.
class UIApplicationIconBadge final : public ApplicationIconBadgeSettable {
public:
    explicit UIApplicationIconBadge(std::weak_ptr<uikit::UIApplication> application)
        : application_(std::move(application)) {}
    long applicationIconBadgeNumber() const override;
    void setApplicationIconBadgeNumber(long number) override;

private:
    std::weak_ptr<uikit::UIApplication> application_;
};

/// A tab item's badge; nothing happens once the item is gone.
class UITabBarItemBadge final : public BadgeValueSettable {
public:
    explicit UITabBarItemBadge(std::weak_ptr<uikit::UITabBarItem> item) : item_(std::move(item)) {}
    std::optional<std::string> badgeValue() const override;
    void setBadgeValue(std::optional<std::string> value) override;

private:
    std::weak_ptr<uikit::UITabBarItem> item_;
};

class AppBadgeCounter : public std::enable_shared_from_this<AppBadgeCounter> {
public:
    /// A counter observing `notificationCenter` (the default centre when null) for saves of
    /// every object context and for the application becoming active. The registrations end
    /// with the counter.
    static std::shared_ptr<AppBadgeCounter> create(
        std::shared_ptr<quelmodal::SubscriptionStore> snsStore, std::shared_ptr<BadgeValueSettable> tab,
        std::shared_ptr<ApplicationIconBadgeSettable> app,
        std::shared_ptr<foundation::NotificationCenter> notificationCenter = nullptr);

    AppBadgeCounter(std::shared_ptr<quelmodal::SubscriptionStore> snsStore, std::shared_ptr<BadgeValueSettable> tab,
                    std::shared_ptr<ApplicationIconBadgeSettable> app,
                    std::shared_ptr<foundation::NotificationCenter> notificationCenter);

    const std::shared_ptr<quelmodal::SubscriptionStore>& snsStore() const { return snsStore_; }
    const std::shared_ptr<BadgeValueSettable>& tab() const { return tab_; }
    const std::shared_ptr<ApplicationIconBadgeSettable>& app() const { return app_; }

private:
    void didSave(const foundation::Notification& notification);
    void applicationDidBecomeActive(const foundation::Notification& notification);
    /// At once on the main thread, else later on the main queue while the counter lives.
    void executeBlockOnMainThread(foundation::UniqueFunction<void(AppBadgeCounter&)> block);
    void updateTabBadge();

    std::shared_ptr<quelmodal::SubscriptionStore> snsStore_;
    std::shared_ptr<BadgeValueSettable> tab_;
    std::shared_ptr<ApplicationIconBadgeSettable> app_;
    std::shared_ptr<foundation::NotificationCenter> notificationCenter_;
};

}  // namespace quelmoapp
