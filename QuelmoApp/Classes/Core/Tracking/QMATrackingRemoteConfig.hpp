#pragma once
// The remote flags the tracking code reads, behind an interface of its own so
// that the trackers can be built and tested before and apart from the remote
// configuration's typed accessors. The names are those of the typed flags.

#include <memory>
#include <string>

namespace quelmoapp {

class QMATrackingRemoteConfig {
public:
    virtual ~QMATrackingRemoteConfig() = default;
    /// The Boolean reading of a key that has no typed accessor.
    virtual bool remoteConfigBoolValue(const std::string& key) = 0;
    /// The media-group tracker opts out after its start.
    virtual bool isVelmarTrackingDisabled() = 0;
    /// Remote logging and monitoring are configured at launch.
    virtual bool datadogTrackingEnabled() = 0;
};

/// The application's remote configuration seen through the interface above. Main thread.
std::shared_ptr<QMATrackingRemoteConfig> defaultTrackingRemoteConfig();

}  // namespace quelmoapp
