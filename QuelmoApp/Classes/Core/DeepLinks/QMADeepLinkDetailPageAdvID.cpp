#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkDetailPageAdvID.hpp"

#include <regex>

#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "QMCore/Classes/QMCGCD.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"
#include "QuelmoApp/Generated/QMADeepLinkSettings.hpp"

namespace quelmoapp {

namespace {

std::string advIdPattern(std::string_view format) {
    std::string pattern(format);
    pattern.replace(pattern.find("%@"), 2, "\\/");
    return pattern;
}

void presentListingThroughNavigation(const std::string& advId) {
    if (auto navigation = QMADeepLinkManager::sharedInstance().navigation()) {
        navigation->presentDeepLinkPage(advId);
    } else {
        qmcore::QMCLog::logInfo("Deep link: no presenter for listing %s", advId.c_str());
    }
}

}  // namespace

QMADeepLinkDetailPageAdvID& QMADeepLinkDetailPageAdvID::sharedInstance() {
    static auto* detailPage = new QMADeepLinkDetailPageAdvID();
    return *detailPage;
}

QMADeepLinkDetailPageAdvID::QMADeepLinkDetailPageAdvID() : clickTrackingHost_(generated::clickTrackingHost) {}

QMADeepLinkType QMADeepLinkDetailPageAdvID::checkForDetailPageAdvIdDeepLink(const foundation::URL& url) {
    auto& manager = QMADeepLinkManager::sharedInstance();
    if (manager.hasDeepLinkingStartedOrHasAlreadyFinished()) return manager.deepLinkCurrentType();
    manager.setDeepLinkProcessingState(QMADeepLinkProcessingState::underWay);
    return checkTypeOfDetailPageAdvIdDeepLink(url);
}

bool QMADeepLinkDetailPageAdvID::isClickTrackingLink(const foundation::URL& url) const {
    // The host itself, not a text that merely contains it: any other address would be fetched.
    const auto host = url.host();
    return host && !clickTrackingHost_.empty() && *host == clickTrackingHost_;
}

QMADeepLinkType QMADeepLinkDetailPageAdvID::checkTypeOfDetailPageAdvIdDeepLink(const foundation::URL& url) {
    auto& manager = QMADeepLinkManager::sharedInstance();
    if (isClickTrackingLink(url)) {
        AnalyticsEvent::setSuppressTrackingTillPresentedPdpClosed(true);
        resolveClickTrackingLink(url);
        manager.setDeepLinkDetailPageUrlForGtmTracking(url.absoluteString());
        return QMADeepLinkType::detailPage;
    }
    if (doesDetailPageAdvIdDeepLinkMatchToPattern(url)) {
        sendDetailPageLinkEvent(url);
        manager.setDeepLinkDetailPageUrlForGtmTracking(url.absoluteString());
        return QMADeepLinkType::detailPage;
    }
    return QMADeepLinkType::none;
}

void QMADeepLinkDetailPageAdvID::resolveClickTrackingLink(const foundation::URL& url) {
    if (!session_)
        session_ = foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration());
    ++pendingResolutions_;
    auto task = session_->dataTask(
        url, [url](std::optional<foundation::Data>, std::shared_ptr<const foundation::URLResponse> response,
                   foundation::ErrorPtr error) {
            // The answer is handled where every other deep-link state change happens.
            qmcore::QMCGCD::shared().dispatchSyncOnMainThread([url, response, error] {
                auto& self = QMADeepLinkDetailPageAdvID::sharedInstance();
                --self.pendingResolutions_;
                if (self.evaluateSendGridResponse(response, url, error)) {
                    AnalyticsEvent::setSuppressTrackingTillPresentedPdpClosed(false);
                } else {
                    self.processSendGridResponse(response);
                }
            });
        });
    task->resume();
}

bool QMADeepLinkDetailPageAdvID::evaluateSendGridResponse(
    const std::shared_ptr<const foundation::URLResponse>& response, const foundation::URL&,
    const foundation::ErrorPtr& error) {
    using qmuiviewcontrollers::QMUIAlerts;
    if (error || !response) {
        tryToShowAlertAccordingAppStartType([] { QMUIAlerts::showDeepLinkNoProcessibilityAlert(); });
        return true;
    }
    const auto matching = foundation::NSLocalizedString("alertMatchingStringFromWww");
    if (!matching.empty() && response->url().absoluteString().find(matching) != std::string::npos) {
        tryToShowAlertAccordingAppStartType([] { QMUIAlerts::showDetailpageNotInDBAlert(); });
        return true;
    }
    auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
    if (http && http->statusCode() == 404) {
        tryToShowAlertAccordingAppStartType([] { QMUIAlerts::showDetailpageNotInDBAlert(); });
        return true;
    }
    return false;
}

void QMADeepLinkDetailPageAdvID::processSendGridResponse(
    const std::shared_ptr<const foundation::URLResponse>& response) {
    if (!response) return;
    const auto& finalUrl = response->url();
    QMADeepLinkManager::sharedInstance().setDeepLinkDetailPageUrlForGtmTracking(finalUrl.absoluteString());
    if (doesDetailPageAdvIdDeepLinkMatchToPattern(finalUrl)) {
        sendDetailPageLinkEvent(finalUrl);
        if (detailPageAdvIdSendGridDelayBlock_) {
            auto block = std::move(detailPageAdvIdSendGridDelayBlock_);
            detailPageAdvIdSendGridDelayBlock_ = nullptr;
            qmcore::QMCGCD::shared().dispatchSyncOnMainThread(std::move(block));
            advId_.reset();
        }
        return;
    }
    cleanUp([] {
        AnalyticsEvent::setSuppressTrackingTillPresentedPdpClosed(false);
        qmuiviewcontrollers::QMUIAlerts::showDetailpageNotInDBAlert();
    });
}

bool QMADeepLinkDetailPageAdvID::doesDetailPageAdvIdDeepLinkMatchToPattern(const foundation::URL& url) {
    if (auto id = advIdOfDeepLinkAdvIdRegex(url, advIdPattern(tenDigitsAdvIdFormat)); id && id->size() == 10) {
        return scannAdvIdParamUrl(*id, url);
    }
    if (auto id = advIdOfDeepLinkAdvIdRegex(url, advIdPattern(nineDigitsAdvIdFormat)); id && id->size() == 9) {
        return scannAdvIdParamUrl(*id, url);
    }
    return false;
}

std::optional<std::string> QMADeepLinkDetailPageAdvID::advIdOfDeepLinkAdvIdRegex(const foundation::URL& url,
                                                                                 std::string_view advIdRegex) {
    std::regex pattern;
    try {
        pattern = std::regex(std::string(advIdRegex), std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
    std::smatch match;
    const auto& text = url.absoluteString();
    if (!std::regex_search(text, match, pattern) || match.empty() || match.length(0) < 1) return std::nullopt;
    return match.str(0).substr(1);
}

bool QMADeepLinkDetailPageAdvID::scannAdvIdParamUrl(const std::string& advId, const foundation::URL& url) {
    if (url.absoluteString().find("://") == std::string::npos) {
        qmuiviewcontrollers::QMUIAlerts::showDeepLinkNoProcessibilityAlert();
        return false;
    }
    advId_ = advId;
    qmcore::QMCGCD::shared().dispatchSyncOnMainThread([this, advId] {
        if (QMAStateApplicationService::isColdStart()) presentUniversalDeepLinkAdvIdForColdstartOnlyPhone(advId);
    });
    return true;
}

void QMADeepLinkDetailPageAdvID::presentUniversalDeepLinkAdvIdForColdstartOnlyPhone(const std::string& advId) {
    qmcore::QMCGCD::shared().dispatchSyncOnMainThread([advId] {
        if (!advId.empty()) presentListingThroughNavigation(advId);
    });
}

void QMADeepLinkDetailPageAdvID::tryToShowAlertAccordingAppStartType(foundation::UniqueFunction<void()> alert) {
    qmcore::QMCGCD::shared().dispatchSyncOnMainThread([this, alert = std::move(alert)]() mutable {
        const bool showsAlerts = QMAStateApplicationService::isColdStart() ||
                                 QMAStateApplicationService::isWarmStart() || QMAStateApplicationService::isSrStart();
        // Without an alert the state still resets, so the next link is not refused.
        cleanUp(showsAlerts ? std::move(alert) : nullptr);
    });
}

void QMADeepLinkDetailPageAdvID::cleanUp(foundation::UniqueFunction<void()> block) {
    qmcore::QMCGCD::shared().dispatchSyncOnMainThread([this, block = std::move(block)]() mutable {
        if (block) block();
        cleanUpDetailPageAdvId();
    });
}

void QMADeepLinkDetailPageAdvID::cleanUpDetailPageAdvId() {
    QMADeepLinkManager::sharedInstance().resetAllDeepLinkProperties();
}

void QMADeepLinkDetailPageAdvID::sendDetailPageLinkEvent(const foundation::URL& url) {
    if (auto event = QMAnalytics::DetailPage::dlAppOpen(url)) event->track();
}

}  // namespace quelmoapp
