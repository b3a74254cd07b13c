#pragma once
// The analytics-event client: events by name with text parameters. Each event
// is one record of the "analytics" sink, written before logEvent returns, so
// events logged from one thread keep their order.

#include <map>
#include <memory>
#include <string>

#include "Platform/Foundation/Value.hpp"

namespace sdksupport {
class EventSink;
}

namespace analytics {

class AnalyticsClient {
public:
    static AnalyticsClient& shared();

    /// Records {"event": name, "parameters": {...}}. Fire and forget: nothing comes back.
    void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters);
    /// As logEvent with texts and numbers (Booleans included) as they are, in the
    /// dictionary's order; a parameter of any other kind is left out.
    void logEventWithValues(const std::string& name, const foundation::Value::Dictionary& parameters);

private:
    AnalyticsClient();
    std::shared_ptr<sdksupport::EventSink> sink_;
};

}  // namespace analytics
