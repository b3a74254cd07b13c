#pragma once
// The platform's property-list encoder: dates and data stay native, nil is
// written as "$null" (property lists have no null), output XML or binary.

#include "Platform/Foundation/CoderValueTree.hpp"
#include "Platform/Foundation/PropertyList.hpp"

namespace foundation {

class PropertyListEncoder {
public:
    PropertyListFormat outputFormat = PropertyListFormat::binary;
    CodingUserInfo userInfo;

    template <class T>
    Result<Data> encode(const T& value) const {
        return encode(EncodableRef(value));
    }
    Result<Data> encode(const EncodableRef& value) const;
    /// The property-list tree the value encodes into.
    Result<Value> encodeToTree(const EncodableRef& value) const;

    ValueEncodingOptions valueOptions() const;
};

}  // namespace foundation
