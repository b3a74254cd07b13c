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

}  // namespace analytics
