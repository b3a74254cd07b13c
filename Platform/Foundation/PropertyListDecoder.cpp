/*
 * Parses property-list bytes into a Value tree, then decodes that tree into the caller's sink. The
 * options are built in one place, so decode and decodeFromTree follow the same rules.
 */
#include "Platform/Foundation/PropertyListDecoder.hpp"

namespace foundation {

ValueDecodingOptions PropertyListDecoder::valueOptions() const {
    ValueDecodingOptions o;
    o.dates = DateDecodingStrategy::native();
    o.data = DataDecodingStrategy::native();
    o.nonConformingFloats = NonConformingFloatStrategy::allow();
    o.userInfo = userInfo;
    // Must stay equal to the encoder's placeholder for nulls to survive a round trip.
    o.nilPlaceholder = "$null";
    o.formatName = "property list";
    return o;
}

Result<void> PropertyListDecoder::decode(const DecodableSink& sink, const Data& data,
                                         PropertyListFormat* format) const {
    auto tree = PropertyListSerialization::propertyList(data, format);
    if (!tree) return DecodingError::dataCorrupted({{}, "The given data was not a valid property list.", tree.error()});
    return decodeFromValue(tree.value(), sink, valueOptions());
}

}  // namespace foundation
