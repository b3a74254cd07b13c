#include "QuelmoApp/Classes/Core/Tracking/QMATrackingLaunch.hpp"

#include "QuelmoApp/Classes/Core/Tracking/DatadogConfig.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"

namespace quelmoapp {

void configureRemoteMonitoringIfEnabled(QMATrackingRemoteConfig& remoteConfig) {
    if (remoteConfig.datadogTrackingEnabled()) DatadogConfig::configure();
}

std::shared_ptr<qmcore::CustomLoggable> makeDatadogLogger() { return std::make_shared<DatadogLogger>(); }

void trackColdStartMediaGroupEvent() {
    QMATrackingService::sharedInstance()->velmarTrackingTrackEventWithTopic("event", {{"StartupEvent", "cold"}});
}

void trackWarmStartMediaGroupEvent() {
    QMATrackingService::sharedInstance()->velmarTrackingTrackEventWithTopic("event", {{"StartupEvent", "warm"}});
}

}  // namespace quelmoapp
