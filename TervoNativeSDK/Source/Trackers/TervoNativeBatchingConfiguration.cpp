#include "TervoNativeSDK/Source/Trackers/TervoNativeBatchingConfiguration.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Platform/Foundation/Text.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"

namespace tervonativesdk {

using foundation::Value;

namespace {

// A number, or a text read as its leading numeric value (0 when it has none).
std::optional<double> batchingNumber(const Value* value) {
    if (!value) return std::nullopt;
    if (value->isNumber()) return value->asDouble();
    if (const std::string* text = value->asString()) {
        const char* begin = text->c_str();
        char* end = nullptr;
        double parsed = std::strtod(begin, &end);
        if (end == begin || !std::isfinite(parsed)) return 0.0;
        return parsed;
    }
    return std::nullopt;
}

std::int32_t clampedInt(double value) {
    if (std::isnan(value)) return 0;
    value = std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                       static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::shared_ptr<TervoNativeBatchingConfiguration> TervoNativeBatchingConfiguration::initWithDictionary(
    const std::optional<Value::Dictionary>& dictionary) {
    auto configuration = std::make_shared<TervoNativeBatchingConfiguration>();
    if (!dictionary) return configuration;
    if (auto size = batchingNumber(dictionary->find("batchSize"))) configuration->autoBatchSize_ = clampedInt(*size);
    if (auto interval = batchingNumber(dictionary->find("timeInterval")))
        configuration->autoTimeInterval_ = std::max(0.0, *interval);
    if (auto most = batchingNumber(dictionary->find("maxBatchSize")))
        configuration->maxEventsPerRequest_ = clampedInt(*most);
    return configuration;
}

std::shared_ptr<TervoNativeBatchingConfiguration> TervoNativeBatchingConfiguration::initFromConfiguration(
    const std::shared_ptr<const TervoNativeTrackingConfiguration>& configuration, const std::string& applicationID) {
    if (!configuration || !configuration->batchConfig() || configuration->batchConfig()->empty() ||
        applicationID.empty())
        return initWithDictionary(std::nullopt);
    const Value::Dictionary& batchConfig = *configuration->batchConfig();

    const std::string prefix = applicationID + "-";
    for (const auto& entry : batchConfig) {
        if (!entry.value.isDictionary() || entry.key.compare(0, prefix.size(), prefix) != 0) continue;
        if (foundation::asciiLowercased(entry.key).find("-ios", applicationID.size()) == std::string::npos) continue;
        return initWithDictionary(*entry.value.asDictionary());
    }
    if (const Value* fallback = batchConfig.find("default"); fallback && fallback->isDictionary())
        return initWithDictionary(*fallback->asDictionary());
    return initWithDictionary(batchConfig);
}

}  // namespace tervonativesdk
