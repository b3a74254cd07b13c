#include "QuelmoApp/Classes/Core/ApplicationServices/QMAWebServiceDelegateApplicationService.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

QMAWebServiceDelegateApplicationService::QMAWebServiceDelegateApplicationService()
    : QMAWebServiceDelegateApplicationService(foundation::Bundle::mainBundle()) {}

QMAWebServiceDelegateApplicationService::QMAWebServiceDelegateApplicationService(
    std::shared_ptr<foundation::Bundle> bundle)
    : bundle_(std::move(bundle)) {}

bool QMAWebServiceDelegateApplicationService::applicationDidFinishLaunchingWithOptions(
    uikit::UIApplication& /*application*/, const foundation::Value& /*launchOptions*/) {
    quelmodal::QMDServiceFactory::shared().setDelegate(
        std::static_pointer_cast<qmcore::QMCNWebServiceDelegate>(shared_from_this()));
    return true;
}

const foundation::HTTPHeaderFields& QMAWebServiceDelegateApplicationService::defaultHeaderFields() {
    std::call_once(headerOnce_, [this] {
        const auto shortVersion = bundle_ ? shortVersionString(*bundle_) : std::nullopt;
        const auto build = bundle_ ? buildNumber(*bundle_) : std::nullopt;
        defaultHeaderFields_["X-App-Version"] = "Quelmo/" + shortVersion.value_or("-") + "/" +
                                                (qmcore::isPhone() ? "iPhone" : "iPad") + "/iOS/" + build.value_or("-");
    });
    return defaultHeaderFields_;
}

foundation::HTTPHeaderFields QMAWebServiceDelegateApplicationService::serviceDefaultHeaderFieldsForRequest(
    const std::shared_ptr<qmcore::QMCNWebService>& /*service*/, const foundation::URLRequest& /*request*/) {
    return defaultHeaderFields();
}

void QMAWebServiceDelegateApplicationService::serviceUntrustedCertificateEncounteredAtHost(
    const std::shared_ptr<qmcore::QMCNWebService>& /*service*/, const std::string& host) {
    qmcore::logWarning("An untrusted certificate was encountered at Host: " + host);
    qmuiviewcontrollers::QMUIAlerts::showUntrustedCertificateAlert();
}

void QMAWebServiceDelegateApplicationService::postFromApplicationDelegate(
    std::string_view name, const std::shared_ptr<qmcore::QMCNWebService>& service, const foundation::URL& url) {
    foundation::NotificationUserInfo userInfo{{std::string(QMANotificationUserInfoKeyURL), url},
                                              {std::string(QMANotificationUserInfoKeyWebService), service}};
    const auto& application = uikit::UIApplication::sharedApplication();
    auto delegate = application ? application->delegate() : nullptr;
    foundation::NotificationCenter::defaultCenter()->post(std::string(name), delegate, std::move(userInfo));
}

void QMAWebServiceDelegateApplicationService::serviceLoadingDataFromURL(
    const std::shared_ptr<qmcore::QMCNWebService>& service, const foundation::URL& url) {
    postFromApplicationDelegate(QMANotificationDataLoading, service, url);
}

void QMAWebServiceDelegateApplicationService::serviceDataReceivedFromURL(
    const std::shared_ptr<qmcore::QMCNWebService>& service, const foundation::URL& url, bool /*resultEmpty*/,
    const std::string& /*owner*/) {
    postFromApplicationDelegate(QMANotificationDataReceived, service, url);
}

void QMAWebServiceDelegateApplicationService::serviceDataReceptionCanceledFromURL(
    const std::shared_ptr<qmcore::QMCNWebService>& service, const foundation::URL& url) {
    postFromApplicationDelegate(QMANotificationDataReceptionCanceled, service, url);
}

void QMAWebServiceDelegateApplicationService::serviceDataReceptionFailedFromURL(
    const std::shared_ptr<qmcore::QMCNWebService>& service, const foundation::URL& url, long statusCode,
    const std::string& /*owner*/) {
    if (statusCode == 403) qmuiviewcontrollers::QMUIAlerts::showAccessForbiddenAlert();
    foundation::NotificationUserInfo userInfo{{std::string(QMANotificationUserInfoKeyURL), url},
                                              {std::string(QMANotificationUserInfoKeyWebService), service}};
    foundation::NotificationCenter::defaultCenter()->post(std::string(QMANotificationDataReceptionFailed),
                                                          shared_from_this(), std::move(userInfo));
}

}  // namespace quelmoapp
