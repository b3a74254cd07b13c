#include "QuelmoApp/Classes/Core/Tracking/DatadogConfig.hpp"

#include <optional>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/URLSessionConfiguration.hpp"
#include "Platform/SDKs/Monitoring/Monitoring.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"

namespace quelmoapp {

namespace {

/// What the properties resource holds; both texts are required.
struct DatadogConfigParameters {
    std::string clientToken;
    std::string rumApplicationID;
};

/// The decoded resource, or the reason it could not be read (which never holds the token).
foundation::Result<DatadogConfigParameters> loadDatadogConfigParameters() {
    auto path = foundation::Bundle::mainBundle()->pathForResource("DatadogProperties", "json");
    if (!path) return foundation::NSError::withDescription("DatadogConfig", 1, "DatadogProperties.json is missing");
    auto data = foundation::Data::contentsOfFile(*path);
    if (!data.ok()) return data.error();
    auto json = foundation::JSONSerialization::jsonObject(data.value());
    if (!json.ok())
        return foundation::NSError::withDescription("DatadogConfig", 2, "DatadogProperties.json is no JSON");
    const auto* token = json.value()["clientToken"].asString();
    const auto* application = json.value()["rumApplicationID"].asString();
    if (!token || !application)
        return foundation::NSError::withDescription("DatadogConfig", 3,
                                                    "DatadogProperties.json lacks clientToken or rumApplicationID");
    return DatadogConfigParameters{*token, *application};
}

}  // namespace

std::string DatadogConfig::environment(std::string_view buildConfigurationName) {
    return buildConfigurationName == "DEBUG" ? "test" : "prod";
}

void DatadogConfig::configure() {
    auto parameters = loadDatadogConfigParameters();
    if (!parameters.ok()) {
        qmcore::logWarning("Remote monitoring stays off: " + parameters.error()->localizedDescription());
        return;
    }
    monitoring::Configuration configuration;
    configuration.clientToken = parameters.value().clientToken;
    configuration.env = environment(qmcore::QMCUtilities::buildConfigurationName());
    configuration.service = std::string(kDatadogServiceName);
    configuration.site = monitoring::Site::eu1;
    configuration.trackURLSession = true;
    configuration.firstPartyHosts = {};
    auto& client = monitoring::Monitoring::shared();
    client.initialize(configuration, monitoring::TrackingConsent::pending);
    client.setVerbosityLevel(monitoring::LogLevel::debug);
    client.registerGlobalTracer();
}

void DatadogConfig::updateUserConsent(apptrackingtransparency::ATTrackingManager::AuthorizationStatus with) {
    monitoring::Monitoring::shared().setTrackingConsent(
        with == apptrackingtransparency::ATTrackingManager::AuthorizationStatus::authorized
            ? monitoring::TrackingConsent::granted
            : monitoring::TrackingConsent::notGranted);
}

DatadogLogger::DatadogLogger() {
    monitoring::LoggerConfiguration configuration;
    configuration.networkInfoEnabled = true;
    configuration.sendLogsToRemote = true;
    configuration.bundleWithTrace = true;
    configuration.printLogsToConsole = true;
    configuration.consolePrefix = "[iOS App] ";
    configuration.service = std::string(kDatadogServiceName);
    configuration.name = "iOS-Logger";
    logger_ = monitoring::Logger::create(std::move(configuration));
}

void DatadogLogger::logInfo(const std::string& line) { logger_->info(line); }
void DatadogLogger::logTracking(const std::string& line) { logger_->debug(line); }
void DatadogLogger::logWarning(const std::string& line) { logger_->warn(line); }
void DatadogLogger::logError(const std::string& line) { logger_->error(line); }

const std::shared_ptr<foundation::URLSession>& datadogDefault() {
    static const auto* session = new std::shared_ptr<foundation::URLSession>(foundation::URLSession::create(
        foundation::URLSessionConfiguration::defaultConfiguration(),
        std::make_shared<monitoring::URLSessionInstrumentation>(), foundation::OperationQueue::mainQueue()));
    return *session;
}

}  // namespace quelmoapp
