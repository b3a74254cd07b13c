#include "Platform/SDKs/Analytics/AnalyticsClient.hpp"

#include "Platform/SDKs/SDKSupport/EventSink.hpp"

namespace analytics {

AnalyticsClient& AnalyticsClient::shared() {
    static auto* client = new AnalyticsClient();
    return *client;
}

AnalyticsClient::AnalyticsClient() : sink_(sdksupport::EventSink::named("analytics")) {}

void AnalyticsClient::logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    foundation::Value::Dictionary values;
    for (const auto& [key, value] : parameters) values.set(key, value);
    sink_->append({{"event", name}, {"parameters", foundation::Value(std::move(values))}});
}

void AnalyticsClient::logEventWithValues(const std::string& name, const foundation::Value::Dictionary& parameters) {
    foundation::Value::Dictionary values;
    for (const auto& entry : parameters) {
        if (entry.value.isString() || entry.value.isNumber() || entry.value.isBool())
            values.set(entry.key, entry.value);
    }
    sink_->append({{"event", name}, {"parameters", foundation::Value(std::move(values))}});
}

}  // namespace analytics
