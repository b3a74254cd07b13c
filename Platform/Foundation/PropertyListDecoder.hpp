#pragma once
// The platform's property-list decoder: XML or binary property lists to any
// decodable value; "$null" reads as null.

#include "Platform/Foundation/CoderValueTree.hpp"
#include "Platform/Foundation/PropertyList.hpp"

namespace foundation {

class PropertyListDecoder {
public:
    CodingUserInfo userInfo;

    /// Bytes that are no property list are dataCorrupted ("The given data was not a valid
    /// property list.") with the reader's error underneath; the format read goes to `format`.
    template <class T>
    Result<T> decode(const Data& data, PropertyListFormat* format = nullptr) const {
        std::optional<T> out;
        auto r = decode(DecodableSink(out), data, format);
        if (!r) return r.error();
        if (!out) return coding_detail::sinkNotFilled({}, codingTypeName<T>());
        return std::move(*out);
    }
    template <class T>
    Result<T> decodeFromTree(const Value& tree) const {
        return decodeFromValue<T>(tree, valueOptions());
    }
    Result<void> decode(const DecodableSink& sink, const Data& data, PropertyListFormat* format = nullptr) const;

    ValueDecodingOptions valueOptions() const;
};

}  // namespace foundation
