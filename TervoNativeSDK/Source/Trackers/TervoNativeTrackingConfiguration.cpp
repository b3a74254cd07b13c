/*
 * Turns a decoded JSON root into a configuration object and moves that object in and out of a
 * keyed archive. Both directions share the same two parse functions, so an archive has to hold
 * templates as dictionaries of text and device properties as an array of text. Entries of another
 * kind are dropped one by one and do not fail the whole document; only a root that is no
 * dictionary gives null.
 */
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"

#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"

namespace tervonativesdk {

using foundation::Value;

namespace {

// Returns a copy, so the result does not depend on the root's lifetime. An empty dictionary still
// gives a set optional, which keeps "{}" distinct from an absent entry or one of another kind.
std::optional<Value::Dictionary> dictionaryEntry(const Value::Dictionary& root, std::string_view key) {
    const Value* value = root.find(key);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

// The inverse of parseTemplateEndPointsFromDictionary, which reads this shape back in
// initWithCoder.
Value templatesValue(const TervoNativeTrackingConfiguration::Templates& templates) {
    Value::Dictionary dictionary;
    for (const auto& [key, text] : templates) dictionary.set(key, text);
    return dictionary;
}

}  // namespace

std::shared_ptr<TervoNativeTrackingConfiguration> TervoNativeTrackingConfiguration::configurationWithJSONObject(
    const Value& root) {
    const Value::Dictionary* dictionary = root.asDictionary();
    if (!dictionary) return nullptr;
    auto configuration = std::make_shared<TervoNativeTrackingConfiguration>();
    // The JSON keys differ from the archive keys: "endpoints" and "whitelistedProps" here are
    // "endPoints" and "deviceProperties" in encodeWithCoder.
    configuration->endPoints_ = parseTemplateEndPointsFromDictionary((*dictionary)["endpoints"]);
    configuration->rpcMethods_ = parseTemplateEndPointsFromDictionary((*dictionary)["rpcMethods"]);
    configuration->deviceProperties_ = parseDevicePropertiesFromArray((*dictionary)["whitelistedProps"]);
    configuration->batchConfig_ = dictionaryEntry(*dictionary, "batchConfig");
    configuration->locationConfig_ = dictionaryEntry(*dictionary, "locationConfig");
    configuration->enabledStatusConfig_ = dictionaryEntry(*dictionary, "trackingConfig");
    return configuration;
}

TervoNativeTrackingConfiguration::Templates TervoNativeTrackingConfiguration::parseTemplateEndPointsFromDictionary(
    const Value& value) {
    Templates templates;
    if (const Value::Dictionary* dictionary = value.asDictionary())
        for (const auto& entry : *dictionary)
            if (const std::string* text = entry.value.asString()) templates.emplace(entry.key, *text);
    return templates;
}

// The set drops duplicates and sorts: ["b", 1, "a", "b"] gives {"a", "b"}.
TervoNativeTrackingConfiguration::KeySet TervoNativeTrackingConfiguration::parseDevicePropertiesFromArray(
    const Value& value) {
    KeySet keys;
    if (const Value::Array* array = value.asArray())
        for (const Value& element : *array)
            if (const std::string* text = element.asString()) keys.emplace(*text);
    return keys;
}

void TervoNativeTrackingConfiguration::encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
    coder.encodeObject(templatesValue(endPoints_), "endPoints");
    coder.encodeObject(templatesValue(rpcMethods_), "rpcMethods");
    Value::Array properties;
    for (const std::string& key : deviceProperties_) properties.push_back(key);
    coder.encodeObject(Value(std::move(properties)), "deviceProperties");
    // An unset batch configuration is written as a default Value, which initWithCoder must not
    // read as a dictionary, so that the optional stays unset.
    coder.encodeObject(batchConfig_ ? Value(*batchConfig_) : Value(), "batchConfig");
}

std::shared_ptr<TervoNativeTrackingConfiguration> TervoNativeTrackingConfiguration::initWithCoder(
    foundation::NSKeyedUnarchiver& coder) {
    const auto& classes = tervoNativeJSONValueClasses();
    auto configuration = std::make_shared<TervoNativeTrackingConfiguration>();
    configuration->endPoints_ = parseTemplateEndPointsFromDictionary(coder.decodeObjectOfClasses(classes, "endPoints"));
    configuration->rpcMethods_ =
        parseTemplateEndPointsFromDictionary(coder.decodeObjectOfClasses(classes, "rpcMethods"));
    configuration->deviceProperties_ =
        parseDevicePropertiesFromArray(coder.decodeObjectOfClasses(classes, "deviceProperties"));
    // The decoded value needs a name, since the pointer from asDictionary is used after the call
    // and a temporary would be gone by then.
    Value batch = coder.decodeObjectOfClasses(classes, "batchConfig");
    if (const Value::Dictionary* dictionary = batch.asDictionary()) configuration->batchConfig_ = *dictionary;
    return configuration;
}

}  // namespace tervonativesdk
