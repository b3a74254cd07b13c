/*
 * Bridges typed values and dictionaries by writing JSON bytes and, on the encoding side, parsing
 * them back into an untyped tree.
 */
#include "QuelmoDAL/Classes/Helpers/DictionaryCoding.hpp"

#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"

namespace quelmodal {

foundation::Result<std::optional<foundation::ValueDictionary>> DictionaryEncoder::encodeEncodable(
    const foundation::EncodableRef& value) {
    auto data = foundation::JSONEncoder().encode(value);
    if (!data) return data.error();
    foundation::JSONReadingOptions options;
    // Lets a top-level text or number parse, so that it reaches the dictionary check below and
    // gives an empty optional instead of a reading error.
    options.fragmentsAllowed = true;
    auto tree = foundation::JSONSerialization::jsonObject(data.value(), options);
    if (!tree) return tree.error();
    if (const auto* dictionary = tree.value().asDictionary()) return std::optional(*dictionary);
    return std::optional<foundation::ValueDictionary>();
}

foundation::Result<foundation::Data> DictionaryDecoder::jsonData(const foundation::ValueDictionary& dictionary) {
    foundation::JSONWritingOptions options;
    options.fragmentsAllowed = true;
    return foundation::JSONSerialization::data(foundation::Value(dictionary), options);
}

}  // namespace quelmodal
