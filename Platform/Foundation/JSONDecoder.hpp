#pragma once
// The platform's JSON decoder: JSON text to any decodable value, with the
// platform's errors (keyNotFound, valueNotFound, typeMismatch, dataCorrupted,
// each with its coding path) and the date, data, float and key strategies.
// Top-level fragments are accepted.

#include <concepts>
#include <optional>
#include <string_view>

#include "Platform/Foundation/CoderValueTree.hpp"
#include "Platform/Foundation/Data.hpp"

namespace foundation {

class JSONDecoder {
public:
    DateDecodingStrategy dateDecodingStrategy = DateDecodingStrategy::deferredToDate();
    DataDecodingStrategy dataDecodingStrategy = DataDecodingStrategy::base64();
    NonConformingFloatStrategy nonConformingFloatDecodingStrategy = NonConformingFloatStrategy::fail();
    KeyDecodingStrategy keyDecodingStrategy = KeyDecodingStrategy::useDefaultKeys();
    CodingUserInfo userInfo;

    /// A T from JSON text; text that is no JSON is dataCorrupted ("The given data was not
    /// valid JSON.") with the parser's error as its underlying error.
    template <class T>
    Result<T> decode(const Data& data) const {
        // A type may read its own JSON straight from the text; what it leaves (none) is
        // read here, so its results and errors are the decoder's own.
        if constexpr (requires {
                          { T::decodeJSONDirectly(data) } -> std::same_as<std::optional<T>>;
                      }) {
            if (keyDecodingStrategy.kind == KeyDecodingStrategy::Kind::useDefaultKeys) {
                if (auto direct = T::decodeJSONDirectly(data)) return std::move(*direct);
            }
        }
        std::optional<T> out;
        auto r = decode(DecodableSink(out), data);
        if (!r) return r.error();
        if (!out) return coding_detail::sinkNotFilled({}, codingTypeName<T>());
        return std::move(*out);
    }
    template <class T>
    Result<T> decode(std::string_view json) const {
        return decode<T>(Data(json));
    }
    /// A T from an already parsed tree.
    template <class T>
    Result<T> decodeFromTree(const Value& tree) const {
        return decodeFromValue<T>(tree, valueOptions());
    }
    Result<void> decode(const DecodableSink& sink, const Data& data) const;

    ValueDecodingOptions valueOptions() const;
};

}  // namespace foundation
