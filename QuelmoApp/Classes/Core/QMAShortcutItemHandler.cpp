#include "QuelmoApp/Classes/Core/QMAShortcutItemHandler.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchViewController.hpp"

namespace quelmoapp {

namespace {

bool applicationDelegateCanRunShortcutItems(const std::string& scenarioName) {
    auto delegate = std::dynamic_pointer_cast<QMAAppDelegate>(uikit::UIApplication::sharedApplication()->delegate());
    return !delegate || delegate->canRunShortcutItemsfor(scenarioName);
}

AnalyticsEvent openShortcutEvent(AnalyticsEvent::Shortcut shortcut) {
    switch (shortcut) {
        case AnalyticsEvent::Shortcut::search:
            return QMAnalytics::SearchMask::appOpenShortcut();
        case AnalyticsEvent::Shortcut::favs:
            return QMAnalytics::Favourites::appOpenShortcut();
        case AnalyticsEvent::Shortcut::alerts:
            break;
    }
    return QMAnalytics::Alerts::appOpenShortcut();
}

}  // namespace

std::optional<AnalyticsEvent::Shortcut> shortcutFromShortcutItem(std::string_view type) {
    if (type == QMAShortcutItemTypeSearch) return AnalyticsEvent::Shortcut::search;
    if (type == QMAShortcutItemTypeWatchlist) return AnalyticsEvent::Shortcut::favs;
    if (type == QMAShortcutItemTypeSearchSubscription) return AnalyticsEvent::Shortcut::alerts;
    return std::nullopt;
}

const std::shared_ptr<QMAShortcutItemHandler>& QMAShortcutItemHandler::sharedInstance() {
    static const auto* const handler =
        new std::shared_ptr<QMAShortcutItemHandler>(std::make_shared<QMAShortcutItemHandler>());
    return *handler;
}

QMAShortcutItemHandler::QMAShortcutItemHandler(CanRunShortcutItems canRunShortcutItems)
    : canRunShortcutItems_(canRunShortcutItems ? std::move(canRunShortcutItems)
                                               : CanRunShortcutItems(applicationDelegateCanRunShortcutItems)) {}

void QMAShortcutItemHandler::handleShortcutItem(const std::string& type) {
    foundation::dispatchPreconditionOnMain("QMAShortcutItemHandler.handleShortcutItem");
    const auto shortcut = shortcutFromShortcutItem(type);
    if (!shortcut) {
        if (executeCompletionHander_) executeCompletionHander_(false);
        return;
    }
    openShortcutEvent(*shortcut).track();
    foundation::DispatchQueue::main()->asyncAfter(QMAShortcutItemDelay, [weak = weak_from_this(), shortcut] {
        if (auto self = weak.lock()) self->handleShortcutItemWithDelay(*shortcut);
    });
}

void QMAShortcutItemHandler::handleShortcutItemWithDelay(AnalyticsEvent::Shortcut shortcut) {
    foundation::dispatchPreconditionOnMain("QMAShortcutItemHandler.handleShortcutItemWithDelay");
    // On a first start the action waits for the coach marks of the search mask and is dropped.
    if (!canRunShortcutItems_(std::string(QMAShortcutItemOnboardingScenario))) return;
    const auto& navigation = QMANavigationManager::shared();
    switch (shortcut) {
        case AnalyticsEvent::Shortcut::search:
            // The search page is the search tab's type even though the manager presents it
            // on its own when asked by its class: a quick action opens the tab.
            navigation->switchTo(viewControllerClass<QMASearchViewController>(), QMANavigationPageGroup::tabPage,
                                 nullptr);
            break;
        case AnalyticsEvent::Shortcut::favs:
            navigation->switchTo<QMAWatchlistViewController>();
            break;
        case AnalyticsEvent::Shortcut::alerts:
            navigation->switchTo<AlertsViewController>();
            break;
    }
    if (!executeCompletionHander_) return;
    const auto root = navigation->rootViewController();
    executeCompletionHander_(std::dynamic_pointer_cast<QMANavigationTabBarController>(root) != nullptr);
}

}  // namespace quelmoapp
