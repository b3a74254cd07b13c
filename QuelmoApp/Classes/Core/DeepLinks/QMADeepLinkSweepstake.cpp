#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkSweepstake.hpp"

#include "QMCore/Classes/QMCGCD.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"

namespace quelmoapp {

QMADeepLinkSweepstake& QMADeepLinkSweepstake::sharedInstance() {
    static auto* sweepstake = new QMADeepLinkSweepstake();
    return *sweepstake;
}

QMADeepLinkType QMADeepLinkSweepstake::checkForSweepstakeDeepLink(const foundation::URL& url) {
    if (url.absoluteString().find("/sweepstake") == std::string::npos) return QMADeepLinkType::none;
    sweepstake_ = url.path();
    if (QMAStateApplicationService::isColdStart()) setupPhoneColdStartBlock();
    return QMADeepLinkType::sweepstake;
}

void QMADeepLinkSweepstake::setupPhoneColdStartBlock() {
    sweepstakePhoneColdstartBlock_ = [] {
        qmcore::QMCGCD::shared().dispatchSyncOnMainThread([] {
            if (auto navigation = QMADeepLinkManager::sharedInstance().navigation()) {
                navigation->switchToSearchController();
            } else {
                qmcore::QMCLog::logInfo("Deep link: no navigation to switch to the search tab");
            }
        });
    };
}

bool QMADeepLinkSweepstake::runSweepstakePhoneColdstartBlock() {
    if (!sweepstakePhoneColdstartBlock_) return false;
    // The block may reset the sweepstake state, so it runs out of its slot.
    auto block = std::move(sweepstakePhoneColdstartBlock_);
    sweepstakePhoneColdstartBlock_ = nullptr;
    block();
    return true;
}

void QMADeepLinkSweepstake::cleanUpSweepstake() {
    auto& manager = QMADeepLinkManager::sharedInstance();
    manager.setDeepLinkProcessingState(QMADeepLinkProcessingState::finished);
    manager.resetAllDeepLinkProperties();
}

void QMADeepLinkSweepstake::resetSweepstake() {
    sweepstake_.reset();
    sweepstakePhoneColdstartBlock_ = nullptr;
}

}  // namespace quelmoapp
