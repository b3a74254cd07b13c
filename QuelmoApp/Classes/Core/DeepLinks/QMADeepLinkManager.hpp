#pragma once
// The process-wide state of universal links: which kind of link is being
// handled, how far its handling got, whether the launch was a cold start, and
// the detail-page link kept for the detail page's tag tracking. The
// application delegate, the search screen and the detail-page presenter share
// it. Main thread only; the click-tracking resolution comes back to it there.
//
// Processing states: 0 idle, 1 a link was accepted, 2 under way (the
// detail-page check runs, or the activation handling began), 3 the page was
// opened. A link neither check accepts leaves the state idle, so later links
// are not refused.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/URL.hpp"

namespace quelmoapp {

enum class QMAGtmTrackingManagerUsage : int;

/// 0 none, 1 a listing's detail page, 2 the sweepstake page.
enum class QMADeepLinkType : long { none = 0, detailPage = 1, sweepstake = 2 };
long rawValue(QMADeepLinkType type);

enum class QMADeepLinkProcessingState : long { idle = 0, started = 1, underWay = 2, finished = 3 };
long rawValue(QMADeepLinkProcessingState state);

/// Where a handled link leads: the pages other parts of the application own.
class QMADeepLinkNavigation {
public:
    virtual ~QMADeepLinkNavigation() = default;
    /// The detail-page presenter shows the listing.
    virtual void presentDeepLinkPage(const std::string& listingId) = 0;
    /// The navigation manager switches to the search tab.
    virtual void switchToSearchController() = 0;
    /// The search screen's deep-link step: it opens what the state names.
    virtual void prepareForDeeplinking() = 0;
};

class QMADeepLinkManager : public foundation::NSObject {
public:
    static QMADeepLinkManager& sharedInstance();

    /// Classifies the activity's web link and accepts it; true when a link is now being handled.
    bool universalDeepLinkingWithContinueUserActivity(const foundation::NSUserActivity& userActivity);
    /// The sweepstake check first, then the detail-page check.
    QMADeepLinkType checkForUniversalLinkDeepLink(const foundation::URL& url);

    bool isCurrentlyDeeplinking() const { return deepLinkCurrentType_ != QMADeepLinkType::none; }
    bool hasDeepLinkingStartedOrHasAlreadyFinished() const {
        return deepLinkProcessingState_ == QMADeepLinkProcessingState::underWay ||
               deepLinkProcessingState_ == QMADeepLinkProcessingState::finished;
    }
    bool hasDeepLinkingAlreadyFinished() const {
        return deepLinkProcessingState_ == QMADeepLinkProcessingState::finished;
    }
    /// Cold-start flag off, listing id, sweepstake path and block cleared, type none, state idle;
    /// the kept tracking link stays.
    void resetAllDeepLinkProperties();
    /// On entering the background: a link under way or finished returns to idle, an accepted one
    /// that never reached an activation is dropped, and any link still typed is reset.
    void cleanUpDeepLinkPropertiesWhenAppGoesToBackground();
    /// Clears the kept tracking link once the detail page's tag parameters have gone out.
    void resetDeepLinkUrlForGtmTracking(QMAGtmTrackingManagerUsage usage);

    QMADeepLinkType deepLinkCurrentType() const { return deepLinkCurrentType_; }
    void setDeepLinkCurrentType(QMADeepLinkType type) { deepLinkCurrentType_ = type; }
    QMADeepLinkProcessingState deepLinkProcessingState() const { return deepLinkProcessingState_; }
    void setDeepLinkProcessingState(QMADeepLinkProcessingState state) { deepLinkProcessingState_ = state; }
    bool deepLinkColdstartFlag() const { return deepLinkColdstartFlag_; }
    void setDeepLinkColdstartFlag(bool flag) { deepLinkColdstartFlag_ = flag; }
    const std::optional<std::string>& deepLinkDetailPageUrlForGtmTracking() const {
        return deepLinkDetailPageUrlForGtmTracking_;
    }
    void setDeepLinkDetailPageUrlForGtmTracking(std::optional<std::string> url) {
        deepLinkDetailPageUrlForGtmTracking_ = std::move(url);
    }

    /// The pages links lead to; none until the application sets them (the calls are then logged and dropped).
    std::shared_ptr<QMADeepLinkNavigation> navigation() const { return navigation_; }
    void setNavigation(std::shared_ptr<QMADeepLinkNavigation> navigation) { navigation_ = std::move(navigation); }

private:
    QMADeepLinkManager() = default;
    QMADeepLinkType deepLinkCurrentType_ = QMADeepLinkType::none;
    QMADeepLinkProcessingState deepLinkProcessingState_ = QMADeepLinkProcessingState::idle;
    bool deepLinkColdstartFlag_ = false;
    std::optional<std::string> deepLinkDetailPageUrlForGtmTracking_;
    std::shared_ptr<QMADeepLinkNavigation> navigation_;
};

}  // namespace quelmoapp
