#include "QuelmoApp/Classes/Core/InsertionFlowHandler.hpp"

#include "Modules/QMUtils/Sources/QMUtils/QMLocale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Core/QMAWebsite.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

using foundation::URL;
using foundation::URLComponents;

InsertionFlowHandler::InsertionFlowHandler(std::shared_ptr<URLOpener> urlOpener,
                                           const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& firebaseConfig,
                                           InsertionSourceScreen source)
    : urlOpener_(std::move(urlOpener)),
      source_(source),
      languageCode_(qmutils::rawValue(qmutils::qmLocale(foundation::Locale::current()))) {
    // The main menu's entry never reads the flag.
    if (source_ == InsertionSourceScreen::insert && firebaseConfig && !firebaseConfig->createAdsURLEnabled()) {
        options_.push_back(InsertionFlowOption::insertionAlternateFlow);
    }
}

std::string InsertionFlowHandler::campaign(CampaignKind kind) const {
    const char* middle = kind == CampaignKind::create ? "!cy-ch!s-qel!m1-ios!m2-qmref!md-app2wb!m-co!z1-submitad!z2-"
                                                      : "!cy-ch!s-qel!m1-ios!m2-qmref!md-app2wb!m-co!z1-viewads!z2-";
    return "l-" + languageCode_ + middle + (options_.empty() ? "ppa-a" : "ppa-b");
}

std::optional<URL> InsertionFlowHandler::myAdsURL(CampaignKind kind) const {
    URLComponents components;
    components.setScheme("https");
    components.setHost(QMAWebsite::host());
    components.setPath("/" + languageCode_ + "/my-ads/");
    components.setQueryItems(std::vector<foundation::URLQueryItem>{
        {"utm_source", "qel"}, {"utm_medium", "ios-qmref"}, {"utm_campaign", campaign(kind)}});
    return components.url();
}

std::optional<URL> InsertionFlowHandler::createAdURL() const {
    std::string text = "https://" + QMAWebsite::host() + foundation::NSLocalizedString("detailpage.insertion.url");
    if (source_ == InsertionSourceScreen::more) {
        return URL::create(text + foundation::NSLocalizedString("insertion.mweb.tracking.pathcomponent"));
    }
    auto components = URLComponents::create(text);
    if (!components) return std::nullopt;
    components->setQueryItems(std::vector<foundation::URLQueryItem>{
        {"utm_source", "qel"}, {"utm_medium", "ios-qmref"}, {"utm_campaign", campaign(CampaignKind::create)}});
    return components->url();
}

std::optional<URL> InsertionFlowHandler::insertionFlowURL() const {
    return options_.empty() ? createAdURL() : myAdsURL(CampaignKind::create);
}

std::optional<URL> InsertionFlowHandler::myAdsFlowURL() const { return myAdsURL(CampaignKind::view); }

void InsertionFlowHandler::openInsertionFlow() { openURL(insertionFlowURL()); }

void InsertionFlowHandler::openMyAdsFlow() { openURL(myAdsFlowURL()); }

void InsertionFlowHandler::openURL(const std::optional<URL>& url) {
    if (!url) {
        // A string table whose page path forms no address: nothing to open.
        qmcore::QMCLog::logError("Insertion flow: the web site's address is not a valid URL");
        return;
    }
    urlOpener_->open(*url, {}, nullptr);
}

}  // namespace quelmoapp
