#pragma once
// The tracking work of the launch that the application delegate calls.

#include <memory>

#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingRemoteConfig.hpp"

namespace quelmoapp {

/// Before launch finishes: remote logging and monitoring start only when the remote flag
/// `datadogTrackingEnabled` is on; with it off no resource is read.
void configureRemoteMonitoringIfEnabled(QMATrackingRemoteConfig& remoteConfig);
/// The monitoring logger, second in the core logger's list whatever the flag says.
std::shared_ptr<qmcore::CustomLoggable> makeDatadogLogger();
/// When launch finishes: the media-group event {"StartupEvent": "cold"} of topic "event".
void trackColdStartMediaGroupEvent();
/// On each return to the foreground: the media-group event {"StartupEvent": "warm"}.
void trackWarmStartMediaGroupEvent();

}  // namespace quelmoapp
