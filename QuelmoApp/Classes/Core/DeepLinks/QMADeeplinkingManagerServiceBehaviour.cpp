#include "QuelmoApp/Classes/Core/DeepLinks/QMADeeplinkingManagerServiceBehaviour.hpp"

#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkDetailPageAdvID.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"

namespace quelmoapp {

bool QMADeeplinkingManagerServiceBehaviour::applicationContinueUserActivity(
    uikit::UIApplication&, const std::shared_ptr<foundation::NSUserActivity>& userActivity, QMARestorationHandler&) {
    userActivity_ = userActivity;
    if (!userActivity || !userActivity->webpageURL()) return false;
    if (userActivity->activityType() != foundation::NSUserActivityTypeBrowsingWeb) return false;
    AnalyticsEvent::setIsExternalLaunch(true);
    const bool handled =
        QMADeepLinkManager::sharedInstance().universalDeepLinkingWithContinueUserActivity(*userActivity);
    AnalyticsEvent::setIsExternalLaunch(false);
    return handled;
}

void QMADeeplinkingManagerServiceBehaviour::applicationDidBecomeActiveNotificationHandler(
    const foundation::Notification&) {
    auto& manager = QMADeepLinkManager::sharedInstance();
    if (manager.deepLinkCurrentType() == QMADeepLinkType::none ||
        manager.deepLinkProcessingState() == QMADeepLinkProcessingState::finished) {
        return;
    }
    manager.setDeepLinkProcessingState(QMADeepLinkProcessingState::underWay);
    if (manager.deepLinkCurrentType() == QMADeepLinkType::detailPage && !manager.deepLinkColdstartFlag()) {
        QMADeepLinkDetailPageAdvID::sharedInstance().setDetailPageAdvIdSendGridDelayBlock([] {
            auto& detailPage = QMADeepLinkDetailPageAdvID::sharedInstance();
            auto& links = QMADeepLinkManager::sharedInstance();
            if (const auto advId = detailPage.advId()) {
                if (auto navigation = links.navigation()) {
                    navigation->presentDeepLinkPage(*advId);
                } else {
                    qmcore::QMCLog::logInfo("Deep link: no presenter for listing %s", advId->c_str());
                }
            }
            links.setDeepLinkProcessingState(QMADeepLinkProcessingState::finished);
        });
    }
    // On a phone's cold start the listing opened from the link check and the sweepstake opens
    // on the search screen's first load.
    if (qmcore::isPhone() && manager.deepLinkColdstartFlag() && !QMAStateApplicationService::isSrStart()) return;
    if (auto navigation = manager.navigation()) {
        navigation->prepareForDeeplinking();
    } else {
        qmcore::QMCLog::logInfo("Deep link: no search screen to carry the link on");
    }
}

}  // namespace quelmoapp
