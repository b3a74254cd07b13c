#include "Platform/Foundation/JSONDecoder.hpp"

#include "Platform/Foundation/JSONSerialization.hpp"

namespace foundation {

ValueDecodingOptions JSONDecoder::valueOptions() const {
    ValueDecodingOptions o;
    o.dates = dateDecodingStrategy;
    o.data = dataDecodingStrategy;
    o.nonConformingFloats = nonConformingFloatDecodingStrategy;
    o.keys = keyDecodingStrategy;
    o.userInfo = userInfo;
    o.formatName = "JSON";
    return o;
}

Result<void> JSONDecoder::decode(const DecodableSink& sink, const Data& data) const {
    auto tree = JSONSerialization::jsonObject(data, {.fragmentsAllowed = true});
    if (!tree) return DecodingError::dataCorrupted({{}, "The given data was not valid JSON.", tree.error()});
    return decodeFromValue(tree.value(), sink, valueOptions());
}

}  // namespace foundation
