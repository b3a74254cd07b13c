#pragma once
// Any encodable value to an untyped key/value map and a key/value dictionary to
// any decodable value, both by way of JSON text (top-level fragments allowed).
// The application's ad targeting and alert import use them; so does the
// saved-search query string.

#include <optional>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/Value.hpp"

namespace quelmodal {

struct DictionaryEncoder {
    /// The value's JSON form read back as a map; none when that form is not a map
    /// (a list, a text, a number). Encoding and reading errors are passed on.
    template <class T>
    static foundation::Result<std::optional<foundation::ValueDictionary>> encode(const T& value) {
        return encodeEncodable(foundation::EncodableRef(value));
    }
    static foundation::Result<std::optional<foundation::ValueDictionary>> encodeEncodable(
        const foundation::EncodableRef& value);
};

struct DictionaryDecoder {
    /// A T decoded from the JSON text of `dictionary`; writing and decoding errors are passed on.
    template <class T>
    static foundation::Result<T> decode(const foundation::ValueDictionary& dictionary) {
        auto data = jsonData(dictionary);
        if (!data) return data.error();
        return foundation::JSONDecoder().decode<T>(data.value());
    }
    /// The JSON text of `dictionary` as the platform's writer gives it, fragments allowed.
    static foundation::Result<foundation::Data> jsonData(const foundation::ValueDictionary& dictionary);
};

}  // namespace quelmodal
