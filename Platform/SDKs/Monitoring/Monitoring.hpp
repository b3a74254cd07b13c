#pragma once
// The remote logging, tracing and real-user-monitoring client. It is started
// once with a configuration and a tracking consent; what it collects goes to
// the "monitoring" sink only while consent is granted. Under pending consent
// records wait in memory (up to `pendingLimit`); granting writes them, refusing
// drops them. Before initialize nothing is collected. The client token is
// never written anywhere.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/URLSession.hpp"
#include "Platform/Foundation/Value.hpp"

namespace sdksupport {
class EventSink;
}

namespace monitoring {

enum class TrackingConsent { pending, granted, notGranted };
enum class Site { us1, eu1 };
enum class LogLevel { debug, info, notice, warn, error, critical };

struct Configuration {
    std::string clientToken;
    std::string env;
    std::string service;
    Site site = Site::us1;
    /// Requests of sessions made with URLSessionInstrumentation are measured.
    bool trackURLSession = false;
    std::set<std::string> firstPartyHosts;
};

struct LoggerConfiguration {
    std::string service;
    std::string name;
    bool networkInfoEnabled = false;
    bool sendLogsToRemote = true;
    bool bundleWithTrace = false;
    /// Printed to stderr too, each line starting with `consolePrefix`.
    bool printLogsToConsole = false;
    std::string consolePrefix;
};

class Monitoring {
public:
    static constexpr std::size_t pendingLimit = 1000;

    static Monitoring& shared();

    /// Starts the client; a second call is ignored (and answers false).
    bool initialize(const Configuration& configuration, TrackingConsent consent);
    bool isInitialized() const;
    void setTrackingConsent(TrackingConsent consent);
    TrackingConsent trackingConsent() const;
    /// The client's own diagnostics at this level and above go to stderr.
    void setVerbosityLevel(std::optional<LogLevel> level);
    /// Registers the process's tracer; recorded once.
    void registerGlobalTracer();

    /// Internal entry of loggers and instrumentation.
    void collect(foundation::Value::Dictionary record);

private:
    Monitoring();
    mutable std::mutex mutex_;
    std::optional<Configuration> configuration_;
    TrackingConsent consent_ = TrackingConsent::pending;
    std::vector<foundation::Value::Dictionary> pending_;
    std::optional<LogLevel> verbosity_;
    bool tracerRegistered_ = false;
    std::shared_ptr<sdksupport::EventSink> sink_;
};

class Logger {
public:
    static std::shared_ptr<Logger> create(LoggerConfiguration configuration);

    void debug(const std::string& message) { log(LogLevel::debug, message); }
    void info(const std::string& message) { log(LogLevel::info, message); }
    void warn(const std::string& message) { log(LogLevel::warn, message); }
    void error(const std::string& message) { log(LogLevel::error, message); }
    void log(LogLevel level, const std::string& message);

    explicit Logger(LoggerConfiguration configuration) : configuration_(std::move(configuration)) {}

private:
    LoggerConfiguration configuration_;
};

const char* logLevelName(LogLevel level);

/// The session delegate that records each finished request of its session:
/// method, scheme, host and path (never the query, which may carry
/// credentials), and the status or the error's domain and code.
class URLSessionInstrumentation : public foundation::URLSessionDataDelegate {
public:
    void taskDidCompleteWithError(const std::shared_ptr<foundation::URLSession>& session,
                                  const std::shared_ptr<foundation::URLSessionTask>& task,
                                  foundation::ErrorPtr error) override;
};

}  // namespace monitoring
