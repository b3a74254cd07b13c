#pragma once
// The platform's JSON encoder: any encodable value to JSON text, through a
// Value tree, with the date, data, float and key strategies.

#include "Platform/Foundation/CoderValueTree.hpp"
#include "Platform/Foundation/Data.hpp"

namespace foundation {

class JSONEncoder {
public:
    struct OutputFormatting {
        bool prettyPrinted = false;
        bool sortedKeys = false;
        bool withoutEscapingSlashes = false;
    };

    OutputFormatting outputFormatting;
    DateEncodingStrategy dateEncodingStrategy = DateEncodingStrategy::deferredToDate();
    DataEncodingStrategy dataEncodingStrategy = DataEncodingStrategy::base64();
    NonConformingFloatStrategy nonConformingFloatEncodingStrategy = NonConformingFloatStrategy::fail();
    KeyEncodingStrategy keyEncodingStrategy = KeyEncodingStrategy::useDefaultKeys();
    CodingUserInfo userInfo;

    /// The JSON text of `value` (top-level fragments allowed); the first failure otherwise.
    template <class T>
    Result<Data> encode(const T& value) const {
        return encode(EncodableRef(value));
    }
    Result<Data> encode(const EncodableRef& value) const;
    /// The tree the value encodes into, before writing.
    Result<Value> encodeToTree(const EncodableRef& value) const;

    ValueEncodingOptions valueOptions() const;
};

}  // namespace foundation
