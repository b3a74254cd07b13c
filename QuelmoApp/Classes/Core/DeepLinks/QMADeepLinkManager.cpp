#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"

#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkDetailPageAdvID.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkSweepstake.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"

namespace quelmoapp {

long rawValue(QMADeepLinkType type) { return static_cast<long>(type); }
long rawValue(QMADeepLinkProcessingState state) { return static_cast<long>(state); }

QMADeepLinkManager& QMADeepLinkManager::sharedInstance() {
    static auto* manager = new QMADeepLinkManager();
    return *manager;
}

bool QMADeepLinkManager::universalDeepLinkingWithContinueUserActivity(const foundation::NSUserActivity& userActivity) {
    const auto& link = userActivity.webpageURL();
    if (!link) return false;
    // A link under way or finished blocks new ones until the state is reset.
    if (hasDeepLinkingStartedOrHasAlreadyFinished()) return false;
    if (auto url = foundation::URL::create(link->absoluteString())) {
        deepLinkCurrentType_ = checkForUniversalLinkDeepLink(*url);
    }
    if (deepLinkCurrentType_ != QMADeepLinkType::none) {
        deepLinkProcessingState_ = QMADeepLinkProcessingState::started;
        return true;
    }
    // Neither check took the link: later links stay welcome.
    deepLinkProcessingState_ = QMADeepLinkProcessingState::idle;
    return false;
}

QMADeepLinkType QMADeepLinkManager::checkForUniversalLinkDeepLink(const foundation::URL& url) {
    auto type = QMADeepLinkSweepstake::sharedInstance().checkForSweepstakeDeepLink(url);
    if (type != QMADeepLinkType::none) return type;
    return QMADeepLinkDetailPageAdvID::sharedInstance().checkForDetailPageAdvIdDeepLink(url);
}

void QMADeepLinkManager::resetAllDeepLinkProperties() {
    deepLinkColdstartFlag_ = false;
    QMADeepLinkDetailPageAdvID::sharedInstance().resetDetailPageAdvId();
    QMADeepLinkSweepstake::sharedInstance().resetSweepstake();
    deepLinkCurrentType_ = QMADeepLinkType::none;
    deepLinkProcessingState_ = QMADeepLinkProcessingState::idle;
}

void QMADeepLinkManager::cleanUpDeepLinkPropertiesWhenAppGoesToBackground() {
    switch (deepLinkProcessingState_) {
        case QMADeepLinkProcessingState::underWay:
        case QMADeepLinkProcessingState::finished:
            deepLinkProcessingState_ = QMADeepLinkProcessingState::idle;
            break;
        case QMADeepLinkProcessingState::started:
            resetAllDeepLinkProperties();
            break;
        case QMADeepLinkProcessingState::idle:
            break;
    }
    if (deepLinkCurrentType_ != QMADeepLinkType::none) resetAllDeepLinkProperties();
}

void QMADeepLinkManager::resetDeepLinkUrlForGtmTracking(QMAGtmTrackingManagerUsage usage) {
    if (usage == QMAGtmTrackingManagerUsage::detailPage || usage == QMAGtmTrackingManagerUsage::detailPageSecond) {
        deepLinkDetailPageUrlForGtmTracking_.reset();
    }
}

}  // namespace quelmoapp
