#pragma once
// What the alert synchronisation needs of the alerts importer: fetch the
// alerts of a device token from the server and import them into the local
// store as saved searches. The importer itself belongs to the alerts
// subsystem; the push service makes a fresh one for every synchronisation.

#include <functional>
#include <memory>
#include <string>

#include "Platform/Foundation/Async.hpp"

namespace quelmodal {
class SubscriptionStore;
}

namespace quelmoapp {

class AlertsImporting {
public:
    virtual ~AlertsImporting() = default;
    /// Completes with success or failure once the import is done; main queue.
    virtual void syncAlerts(const std::string& deviceToken, foundation::Completion<void> completion) = 0;
};

/// Makes the importer of one synchronisation over the alerts store it imports into.
using AlertsImporterFactory =
    std::function<std::shared_ptr<AlertsImporting>(const std::shared_ptr<quelmodal::SubscriptionStore>& store)>;

}  // namespace quelmoapp
