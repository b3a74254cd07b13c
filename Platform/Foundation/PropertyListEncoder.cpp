/*
 * Builds a Value tree from an encodable value, then writes that tree as property-list bytes in
 * outputFormat. Errors from the first step pass through unchanged.
 */
#include "Platform/Foundation/PropertyListEncoder.hpp"

namespace foundation {

ValueEncodingOptions PropertyListEncoder::valueOptions() const {
    ValueEncodingOptions o;
    o.dates = DateEncodingStrategy::native();
    o.data = DataEncodingStrategy::native();
    o.nonConformingFloats = NonConformingFloatStrategy::allow();
    o.userInfo = userInfo;
    o.nilPlaceholder = "$null";
    o.formatName = "property list";
    return o;
}

Result<Value> PropertyListEncoder::encodeToTree(const EncodableRef& value) const {
    return encodeToValue(value, valueOptions());
}

Result<Data> PropertyListEncoder::encode(const EncodableRef& value) const {
    auto tree = encodeToTree(value);
    if (!tree) return tree.error();
    auto data = PropertyListSerialization::data(tree.value(), outputFormat);
    // A tree can build and still have no property-list form, so the writer's error is nested under
    // one naming the top-level type.
    if (!data)
        return EncodingError::invalidValue(
            coding_detail::shortTypeName(value.type()),
            {{}, "Unable to encode the given top-level value as a property list.", data.error()});
    return data;
}

}  // namespace foundation
