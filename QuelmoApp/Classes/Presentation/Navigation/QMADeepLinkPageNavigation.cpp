#include "QuelmoApp/Classes/Presentation/Navigation/QMADeepLinkPageNavigation.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkDetailPageAdvID.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkSweepstake.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"

namespace quelmoapp {

namespace {

// Opens the listing of the current link and marks the link finished; answers false while its id is unknown.
bool presentCurrentListing() {
    const auto advId = QMADeepLinkDetailPageAdvID::sharedInstance().advId();
    if (!advId) return false;
    DetailPageViewController::presentDeepLinkPage(*advId);
    QMADeepLinkManager::sharedInstance().setDeepLinkProcessingState(QMADeepLinkProcessingState::finished);
    return true;
}

}  // namespace

void QMADeepLinkPageNavigation::presentDeepLinkPage(const std::string& listingId) {
    DetailPageViewController::presentDeepLinkPage(listingId);
}

void QMADeepLinkPageNavigation::switchToSearchController() {
    QMANavigationManager::shared()->switchToSearchController();
}

void QMADeepLinkPageNavigation::prepareForDeeplinking() {
    foundation::dispatchPreconditionOnMain("QMADeepLinkPageNavigation::prepareForDeeplinking");
    auto& links = QMADeepLinkManager::sharedInstance();
    switch (links.deepLinkCurrentType()) {
        case QMADeepLinkType::detailPage: {
            if (presentCurrentListing()) return;
            auto& detailPage = QMADeepLinkDetailPageAdvID::sharedInstance();
            if (!detailPage.hasDetailPageAdvIdSendGridDelayBlock()) {
                detailPage.setDetailPageAdvIdSendGridDelayBlock([] { presentCurrentListing(); });
            }
            return;
        }
        case QMADeepLinkType::sweepstake: {
            auto& sweepstake = QMADeepLinkSweepstake::sharedInstance();
            if (!sweepstake.sweepstake()) return;
            // At activation the link leads to the search tab itself, not to the legacy page over it.
            QMANavigationManager::shared()->switchToSearchViewControllerWith(nullptr);
            sweepstake.cleanUpSweepstake();
            return;
        }
        case QMADeepLinkType::none:
            return;
    }
}

}  // namespace quelmoapp
