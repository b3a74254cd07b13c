#pragma once
// Performs a home-screen quick action once the application is ready for it:
// the action's "open_shortcut" event at once, then, half a second later on the
// main queue, the tab switch unless the first-start coach marks still wait,
// and the outcome to the system (handled only with the tab bar as root).
// One shared instance; main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Function.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"

namespace quelmoapp {

/// The quick-action type texts, compared exactly.
inline constexpr std::string_view QMAShortcutItemTypeSearch = "ShortcutItemTypeSearch";
inline constexpr std::string_view QMAShortcutItemTypeWatchlist = "ShortcutItemTypeWatchlist";
inline constexpr std::string_view QMAShortcutItemTypeSearchSubscription = "ShortcutItemTypeSearchSubscription";
/// The coach-mark scenario a quick action waits for on a first start.
inline constexpr std::string_view QMAShortcutItemOnboardingScenario = "OnboardingScenario_SearchMaskOnlyRentBuyTabs";
/// How long a quick action waits before it switches tabs, in seconds.
inline constexpr double QMAShortcutItemDelay = 0.5;

/// The shortcut of a quick-action type text; none for any other text.
std::optional<AnalyticsEvent::Shortcut> shortcutFromShortcutItem(std::string_view type);

class QMAShortcutItemHandler : public foundation::NSObject,
                               public std::enable_shared_from_this<QMAShortcutItemHandler> {
public:
    /// Whether quick actions may run now, asked with the scenario's name.
    using CanRunShortcutItems = std::function<bool(const std::string& scenarioName)>;

    static const std::shared_ptr<QMAShortcutItemHandler>& sharedInstance();

    /// `canRunShortcutItems` empty: the application delegate's `canRunShortcutItemsfor`
    /// (quick actions run when the application has no such delegate).
    explicit QMAShortcutItemHandler(CanRunShortcutItems canRunShortcutItems = {});

    /// The system's completion of the quick action being performed; it stays until the next one replaces it.
    const foundation::UniqueFunction<void(bool)>& executeCompletionHander() const { return executeCompletionHander_; }
    void setExecuteCompletionHander(foundation::UniqueFunction<void(bool)> completion) {
        executeCompletionHander_ = std::move(completion);
    }
    /// The current activation came from a quick action.
    bool appStartedBy3dForceTouch() const { return appStartedBy3dForceTouch_; }
    void setAppStartedBy3dForceTouch(bool value) { appStartedBy3dForceTouch_ = value; }

    /// Runs the quick action of `type`: an unknown type answers false at once and sends nothing.
    void handleShortcutItem(const std::string& type);
    /// The delayed half: the onboarding check, the tab switch and the answer.
    void handleShortcutItemWithDelay(AnalyticsEvent::Shortcut shortcut);

private:
    CanRunShortcutItems canRunShortcutItems_;
    foundation::UniqueFunction<void(bool)> executeCompletionHander_;
    bool appStartedBy3dForceTouch_ = false;
};

}  // namespace quelmoapp
