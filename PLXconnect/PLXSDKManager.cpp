/*
 * Holds the settings an application passes in and turns each setup into an initial request. The
 * settings are stored first, because the request factory reads them back from this same object
 * while it builds the body. The answer comes to a callback that either logs the error or posts the
 * notification. The lifecycle hooks only log, except that a return to the foreground posts that
 * notification too.
 */
#include "PLXconnect/PLXSDKManager.hpp"

#include "PLXconnect/DependencyContainer.hpp"
#include "PLXconnect/Logger.hpp"
#include "PLXconnect/PLXDefaults.hpp"
#include "PLXconnect/PLXSDKConfiguration.hpp"
#include "PLXconnect/RequestBodyFactory.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"

namespace plxconnect {

std::optional<OptoutMethod> optoutMethodFromRawValue(std::int64_t raw) {
    switch (raw) {
        case rawValue(OptoutMethod::system):
            return OptoutMethod::system;
        case rawValue(OptoutMethod::manual):
            return OptoutMethod::manual;
        // For example, 2 matches no method and gives none instead of an enum value outside the
        // declared ones.
        default:
            return std::nullopt;
    }
}

PLXSDKManager::PLXSDKManager() : queue_(foundation::OperationQueue::mainQueue()) {}

const std::shared_ptr<PLXSDKManager>& PLXSDKManager::shared() {
    static const auto* manager = [] {
        auto* made = new std::shared_ptr<PLXSDKManager>(new PLXSDKManager());
        // This platform has one pair of lifecycle notifications: the application's.
        const auto& center = foundation::NotificationCenter::defaultCenter();
        // Registered here and not in the constructor, because the centre takes the owning shared
        // pointer, which does not exist until construction has finished.
        center->addObserver(*made, &PLXSDKManager::didEnterBackground,
                            std::string(uikit::UIApplicationDidEnterBackgroundNotification));
        center->addObserver(*made, &PLXSDKManager::willEnterForeground,
                            std::string(uikit::UIApplicationWillEnterForegroundNotification));
        return made;
    }();
    return *manager;
}

// Removal goes by raw address, as no shared pointer to the object can be formed once its
// destructor runs.
PLXSDKManager::~PLXSDKManager() { foundation::NotificationCenter::defaultCenter()->removeObserver(this); }

void PLXSDKManager::setup(std::string token, std::optional<std::string> langCode, std::optional<OptoutMethod> optout) {
    auto& container = DependencyContainer::shared();
    // This must come before the token is moved into the member below, which leaves the parameter
    // unspecified.
    container.networking()->setApiToken(token);
    customLat_.reset();
    customLong_.reset();
    apiToken_ = std::move(token);
    langCode_ = std::move(langCode);
    optout_ = optout;
    // Cleared before the body is built, so the initial request reports manual_optout as false even
    // with the manual method.
    setManualOptout(false);
    Logger::shared()->logInfo(LogType::info, "PLX SDK initialized");

    auto request = RequestBodyFactory::makeRequestModel();
    container.networkManager()->sendInitRequest(
        request, [](std::optional<ResponseModel>, std::optional<RequestError> error) {
            // The answer's content is not used here; with an error nothing is posted.
            if (error) {
                Logger::shared()->logError(*error);
                return;
            }
            foundation::NotificationCenter::defaultCenter()->post(std::string(didInitializeNotification));
        });
}

void PLXSDKManager::setDelegate(std::weak_ptr<PLXKeywordsUpdateDelegate> delegate) {
    delegate_ = delegate;
    DependencyContainer::shared().networkManager()->setDelegate(std::move(delegate));
}

void PLXSDKManager::setCoordinates(std::optional<double> lat, std::optional<double> long_) {
    customLat_ = lat;
    customLong_ = long_;
}

bool PLXSDKManager::getManualOptout() const { return PLXDefaults::manualOptout(); }

bool PLXSDKManager::isManualOptoutEnabled() const {
    // An empty method never equals manual, so before the first setup this is false without reading
    // the stored flag.
    return optout_ == OptoutMethod::manual && PLXDefaults::manualOptout();
}

void PLXSDKManager::setManualOptout(bool value) { PLXDefaults::setManualOptout(value); }

void PLXSDKManager::willEnterForeground() {
    Logger::shared()->logInfo(LogType::info, "App entered foreground");
    // The location manager restarts on it; no new initial request is sent.
    foundation::NotificationCenter::defaultCenter()->post(std::string(didInitializeNotification));
}

void PLXSDKManager::didEnterBackground() { Logger::shared()->logInfo(LogType::info, "App entered background"); }

}  // namespace plxconnect
