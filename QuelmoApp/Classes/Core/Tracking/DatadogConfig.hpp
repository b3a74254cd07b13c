#pragma once
// Remote logging, tracing and real-user monitoring: the client is started at
// launch from the "DatadogProperties" resource and later follows the user's
// tracking consent; a custom logger of the core logger forwards every line to
// it; a URL session whose requests it measures.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoApp/Classes/Core/Tracking/AuthorizableTracking.hpp"

namespace monitoring {
class Logger;
}

namespace quelmoapp {

inline constexpr std::string_view kDatadogServiceName = "quelmo-ios";

class DatadogConfig final : public foundation::NSObject, public AuthorizableTracking {
public:
    /// Starts the client from the main bundle's "DatadogProperties.json" with consent pending.
    /// A missing or undecodable resource is logged as a warning and leaves the client
    /// unstarted. Main thread, once per launch.
    static void configure();
    /// "test" for the build configuration "DEBUG", "prod" for every other.
    static std::string environment(std::string_view buildConfigurationName);

    /// Nothing to prepare.
    void setup() override {}
    /// Granted when authorised, not granted for every other status, started or not.
    void updateUserConsent(apptrackingtransparency::ATTrackingManager::AuthorizationStatus with) override;
};

/// Each line of the core logger goes to the monitoring client: info, tracking at debug,
/// warning and error. Any thread.
class DatadogLogger final : public foundation::NSObject, public qmcore::CustomLoggable {
public:
    DatadogLogger();

    void logInfo(const std::string& line) override;
    void logTracking(const std::string& line) override;
    void logWarning(const std::string& line) override;
    void logError(const std::string& line) override;

private:
    std::shared_ptr<monitoring::Logger> logger_;
};

/// The URL session whose requests the monitoring client measures; its delegate queue is the
/// main operation queue. Made on first use.
const std::shared_ptr<foundation::URLSession>& datadogDefault();

}  // namespace quelmoapp
