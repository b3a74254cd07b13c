// The detail page opened from a link: shown full screen over the tab bar, on
// top of the start-screen tab, with a Done button that closes it.

#include <string_view>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCNonRotatingNavigationController/QMUIVCNonRotatingNavigationController.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkDetailPageAdvID.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/DetailPageViewController+DeepLinkPresenter.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/QMANavigationTabBarController.hpp"

namespace quelmoapp {

namespace {

// The class as a target: the Done button holds its target weakly, so one object lives for the run.
class DeepLinkPageDoneTarget final : public foundation::NSObject {
public:
    void doneAction(const std::shared_ptr<uikit::UIBarButtonItem>& sender) {
        DetailPageViewController::doneAction(sender);
    }
};

// The root of the application delegate's window; none before start-up installs it.
uikit::UIViewControllerPtr applicationRootViewController() {
    auto delegate = std::dynamic_pointer_cast<QMAAppDelegate>(uikit::UIApplication::sharedApplication()->delegate());
    if (!delegate || !delegate->window()) return nullptr;
    return delegate->window()->rootViewController();
}

// Runs once the page is on screen.
void keepDeepLinkPageTracking(const std::string& advId) {
    if (const auto& url = QMADeepLinkManager::sharedInstance().deepLinkDetailPageUrlForGtmTracking()) {
        QMAGtmTrackingManager::sharedInstance()->storeGtmParameters(QMAGtmTrackingManagerUsage::detailPage,
                                                                    deepLinkPageGtmParameters(advId, *url));
    }
    QMADeepLinkDetailPageAdvID::sharedInstance().cleanUp([] {});
}

std::shared_ptr<uikit::UINavigationController> deepLinkPageNavigationController(const std::string& advId) {
    auto page = std::make_shared<DetailPageViewController>(advId);
    std::shared_ptr<uikit::UINavigationController> navigation;
    if (qmcore::isPhone()) {
        navigation = qmuiviewcontrollers::QMUIVCNonRotatingNavigationController::create(page);
    } else {
        navigation = uikit::UINavigationController::create(page);
    }
    navigation->navigationBar()->setTranslucent(false);
    page->navigationItem()->setLeftBarButtonItem(uikit::UIBarButtonItem::withSystemItem(
        uikit::UIBarButtonSystemItem::done, DetailPageViewController::deepLinkDoneTarget(),
        uikit::selector<&DeepLinkPageDoneTarget::doneAction>("doneAction:")));
    return navigation;
}

}  // namespace

QMAGtmParameters deepLinkPageGtmParameters(const std::string& advId, std::string_view url) {
    QMAGtmParameters parameters{{"listingID", advId}, {"page_type", "pdp"}};
    const auto question = url.find('?');
    if (question == std::string_view::npos) return parameters;
    auto query = url.substr(question + 1);
    query = query.substr(0, query.find('?'));
    if (query.find("utm_") != std::string_view::npos) parameters[std::string(kGtmScreenString)] = std::string(query);
    return parameters;
}

std::shared_ptr<foundation::NSObject> DetailPageViewController::deepLinkDoneTarget() {
    static const auto* const target =
        new std::shared_ptr<foundation::NSObject>(std::make_shared<DeepLinkPageDoneTarget>());
    return *target;
}

void DetailPageViewController::presentDeepLinkPage(const std::string& advId) {
    foundation::dispatchPreconditionOnMain("DetailPageViewController::presentDeepLinkPage");
    auto root = std::dynamic_pointer_cast<QMANavigationTabBarController>(applicationRootViewController());
    if (!root) {
        // Callers open links only once start-up has installed the tab bar; anything earlier is dropped.
        qmcore::QMCLog::logError("We shouldnt be here before the SplashScreen is closed !");
        return;
    }
    root->dismiss(true, [advId] {
        auto navigation = deepLinkPageNavigationController(advId);
        auto window = uikit::UIWindow::keyWindow();
        auto presenter = window ? window->rootViewController() : nullptr;
        if (!presenter) return;
        navigation->setModalPresentationStyle(uikit::UIModalPresentationStyle::fullScreen);
        std::weak_ptr<uikit::UIViewController> weakPresenter = presenter;
        QMAAppDelegateOperationQueueManager::shared()->addDeeplinkingOperationWithBlock(
            [weakPresenter, navigation, advId] {
                auto presenting = weakPresenter.lock();
                if (!presenting) return;
                presenting->present(navigation, true, [advId] { keepDeepLinkPageTracking(advId); });
            });
    });
}

void DetailPageViewController::doneAction(const std::shared_ptr<uikit::UIBarButtonItem>&) {
    foundation::dispatchPreconditionOnMain("DetailPageViewController::doneAction");
    AnalyticsEvent::setSuppressTrackingTillPresentedPdpClosed(false);
    if (auto top = qmuiviewcontrollers::QMUIAlerts::topViewController()) top->dismiss(true);
}

}  // namespace quelmoapp
