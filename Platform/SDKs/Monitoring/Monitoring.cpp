/*
 * Sends event records to the "monitoring" sink, with Monitoring::collect deciding whether each is
 * dropped, held in memory or written. Logger, URLSessionInstrumentation and the client's own calls
 * all hand their records to it. Only setTrackingConsent appends to the sink directly, first the
 * records that waited and then one for the grant. One mutex guards the configuration, the consent
 * and the waiting records, and it is released before collect is called or the sink is written,
 * because collect locks the same non-recursive mutex. Records collected before initialize are
 * lost, so it has to come first.
 */
#include "Platform/SDKs/Monitoring/Monitoring.hpp"

#include <cstdio>

#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace monitoring {

using foundation::Value;

namespace {

const char* trackingConsentName(TrackingConsent consent) {
    switch (consent) {
        case TrackingConsent::pending: return "pending";
        case TrackingConsent::granted: return "granted";
        case TrackingConsent::notGranted: return "notGranted";
    }
    // Reached only for a value outside the enumerators. Without a default case, compilers can warn
    // when a new enumerator has no name here.
    return "pending";
}

}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::notice: return "notice";
        case LogLevel::warn: return "warn";
        case LogLevel::error: return "error";
        case LogLevel::critical: return "critical";
    }
    return "info";
}

Monitoring& Monitoring::shared() {
    // Never deleted, so loggers and session delegates that run during process exit still find the
    // object.
    static auto* client = new Monitoring();
    return *client;
}

Monitoring::Monitoring() : sink_(sdksupport::EventSink::named("monitoring")) {}

bool Monitoring::initialize(const Configuration& configuration, TrackingConsent consent) {
    {
        std::lock_guard lock(mutex_);
        // The stored configuration doubles as the "started" flag. A repeated call changes neither
        // it nor the consent, even when the consent passed differs.
        if (configuration_) {
            if (verbosity_) foundation::writeLogLine("[monitoring] initialize called again; ignored");
            return false;
        }
        configuration_ = configuration;
        consent_ = consent;
    }
    // Runs after the consent is stored, so this first record is itself judged by it: written when
    // granted, held when pending, dropped when refused. The client token must stay out of these
    // fields.
    collect({{"event", "initialize"},
             {"env", configuration.env},
             {"service", configuration.service},
             {"site", configuration.site == Site::eu1 ? "eu1" : "us1"},
             {"trackURLSession", configuration.trackURLSession},
             {"consent", trackingConsentName(consent)}});
    return true;
}

bool Monitoring::isInitialized() const {
    std::lock_guard lock(mutex_);
    return configuration_.has_value();
}

void Monitoring::setTrackingConsent(TrackingConsent consent) {
    std::vector<Value::Dictionary> release;
    {
        std::lock_guard lock(mutex_);
        consent_ = consent;
        // The swap empties the waiting list under the lock and leaves the writing for after it.
        // Setting pending again touches nothing that already waits.
        if (consent == TrackingConsent::granted) release.swap(pending_);
        if (consent == TrackingConsent::notGranted) pending_.clear();
    }
    for (auto& record : release) sink_->append(record);
    if (consent == TrackingConsent::granted) sink_->append({{"event", "consent"}, {"consent", "granted"}});
}

TrackingConsent Monitoring::trackingConsent() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

void Monitoring::setVerbosityLevel(std::optional<LogLevel> level) {
    std::lock_guard lock(mutex_);
    verbosity_ = level;
}

void Monitoring::registerGlobalTracer() {
    {
        std::lock_guard lock(mutex_);
        // Test and set share one lock, so two threads racing here still produce a single record.
        if (tracerRegistered_) return;
        tracerRegistered_ = true;
    }
    collect({{"event", "tracerRegistered"}});
}

void Monitoring::collect(Value::Dictionary record) {
    {
        std::lock_guard lock(mutex_);
        if (!configuration_) return;
        if (consent_ == TrackingConsent::notGranted) return;
        if (consent_ == TrackingConsent::pending) {
            // With 1000 records waiting, the next one is dropped and the oldest are kept, so the
            // records from startup survive.
            if (pending_.size() < pendingLimit) pending_.push_back(std::move(record));
            return;
        }
    }
    sink_->append(record);
}

std::shared_ptr<Logger> Logger::create(LoggerConfiguration configuration) {
    return std::make_shared<Logger>(std::move(configuration));
}

void Logger::log(LogLevel level, const std::string& message) {
    // Console output depends on neither consent nor initialize; those govern only the remote path
    // below.
    if (configuration_.printLogsToConsole) foundation::writeLogLine(configuration_.consolePrefix + message);
    if (!configuration_.sendLogsToRemote) return;
    Monitoring::shared().collect({{"event", "log"},
                                  {"level", logLevelName(level)},
                                  {"message", message},
                                  {"logger", configuration_.name},
                                  {"service", configuration_.service}});
}

void URLSessionInstrumentation::taskDidCompleteWithError(const std::shared_ptr<foundation::URLSession>&,
                                                         const std::shared_ptr<foundation::URLSessionTask>& task,
                                                         foundation::ErrorPtr error) {
    const auto& request = task->originalRequest();
    Value::Dictionary record{{"event", "resource"}, {"method", request.httpMethod()}};
    if (const auto& url = request.url()) {
        // Put together from parts so that the query cannot slip in. An explicit port 8080 adds
        // ":8080"; without one nothing is added.
        record.set("url", url->scheme().value_or("") + "://" + url->host().value_or("") +
                              (url->port() ? ":" + std::to_string(*url->port()) : std::string()) + url->path());
    }
    // The cast gives null when there is no response or it is not an HTTP one, and the record then
    // has no status.
    if (auto http = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(task->response()))
        record.set("status", static_cast<std::int64_t>(http->statusCode()));
    if (error) {
        record.set("errorDomain", error->domain());
        record.set("errorCode", static_cast<std::int64_t>(error->code()));
    }
    Monitoring::shared().collect(std::move(record));
}

}  // namespace monitoring
