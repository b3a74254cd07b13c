#include "Platform/Foundation/JSONEncoder.hpp"

#include "Platform/Foundation/JSONSerialization.hpp"

namespace foundation {

ValueEncodingOptions JSONEncoder::valueOptions() const {
    ValueEncodingOptions o;
    o.dates = dateEncodingStrategy;
    o.data = dataEncodingStrategy;
    o.nonConformingFloats = nonConformingFloatEncodingStrategy;
    o.keys = keyEncodingStrategy;
    o.userInfo = userInfo;
    o.formatName = "JSON";
    return o;
}

Result<Value> JSONEncoder::encodeToTree(const EncodableRef& value) const {
    return encodeToValue(value, valueOptions());
}

Result<Data> JSONEncoder::encode(const EncodableRef& value) const {
    auto tree = encodeToTree(value);
    if (!tree) return tree.error();
    JSONWritingOptions writing;
    writing.prettyPrinted = outputFormatting.prettyPrinted;
    writing.sortedKeys = outputFormatting.sortedKeys;
    writing.withoutEscapingSlashes = outputFormatting.withoutEscapingSlashes;
    writing.fragmentsAllowed = true;
    auto data = JSONSerialization::data(tree.value(), writing);
    if (!data)
        return EncodingError::invalidValue(coding_detail::shortTypeName(value.type()),
                                           {{}, "Unable to encode the given top-level value to JSON.", data.error()});
    return data;
}

}  // namespace foundation
