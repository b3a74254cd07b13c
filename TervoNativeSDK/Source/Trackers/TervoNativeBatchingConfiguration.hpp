#pragma once
// The three numbers that drive a tracker's batching: the queue length that
// starts a dispatch, the timer period, and the most events of one topic in one
// request. Read from the remote "batchConfig", per application id with a
// "default" fallback; a missing value keeps its default.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Value.hpp"

namespace tervonativesdk {

class TervoNativeTrackingConfiguration;

class TervoNativeBatchingConfiguration {
public:
    static constexpr std::int32_t defaultAutoBatchSize = 150;
    static constexpr double defaultAutoTimeInterval = 15.0;
    static constexpr std::int32_t defaultMaxEventsPerRequest = 300;

    /// The defaults.
    TervoNativeBatchingConfiguration() = default;
    /// Each of "batchSize", "timeInterval", "maxBatchSize" that holds a number or a text is read
    /// (a text that is no number reads as 0); anything else keeps the default.
    static std::shared_ptr<TervoNativeBatchingConfiguration> initWithDictionary(
        const std::optional<foundation::Value::Dictionary>& dictionary);
    /// The entry of `configuration`'s "batchConfig" for `applicationID` ("<id>-..." holding
    /// "-ios"), else its "default" entry, else its top level.
    static std::shared_ptr<TervoNativeBatchingConfiguration> initFromConfiguration(
        const std::shared_ptr<const TervoNativeTrackingConfiguration>& configuration, const std::string& applicationID);

    std::int32_t autoBatchSize() const { return autoBatchSize_; }
    /// Seconds; 0 runs no timer.
    double autoTimeInterval() const { return autoTimeInterval_; }
    /// 0 or less takes all events of a topic.
    std::int32_t maxEventsPerRequest() const { return maxEventsPerRequest_; }

private:
    std::int32_t autoBatchSize_ = defaultAutoBatchSize;
    double autoTimeInterval_ = defaultAutoTimeInterval;
    std::int32_t maxEventsPerRequest_ = defaultMaxEventsPerRequest;
};

}  // namespace tervonativesdk
