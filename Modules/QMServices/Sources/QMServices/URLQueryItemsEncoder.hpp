#pragma once
// Turning a flat request value into the URL query items of a GET or DELETE
// call: one item per encoded key, named by the key, valued by the text form of
// the field (truth values as "1" and "0", URLs as their absolute text, an
// explicit nil as a bare name). Lists, nested containers and super-encoders
// have no place in a flat list and make the whole encoding fail.

#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/URLComponents.hpp"

namespace qmservices {

class URLQueryItemsEncoder;

/// The refusal of nested keyed and unkeyed containers and of super-encoders.
inline constexpr std::string_view nestedQueryItemsNotSupported = "Nested query items are not supported";
/// The refusal of a list at the encoder, which every array value asks for.
inline constexpr std::string_view unkeyedEncodingNotSupported = "Unkeyed encoding is not supported";
/// The failure of a top-level single value, which has no item to land in.
inline constexpr std::string_view singleValueWithoutKey = "A single value needs a key to become a query item";

/// Anything that turns an encodable value into query items.
class URLQueryItemsEncoding {
public:
    virtual ~URLQueryItemsEncoding() = default;

    /// The items of `value`, or the first failure of its encoding.
    virtual foundation::Result<std::vector<foundation::URLQueryItem>> encode(
        const foundation::EncodableRef& value) const = 0;

    template <foundation::Encodable T>
    foundation::Result<std::vector<foundation::URLQueryItem>> encode(const T& value) const {
        return encode(foundation::EncodableRef(value));
    }

    /// The shared URLQueryItemsEncoder; every read gives a new handle to the same object.
    static std::shared_ptr<const URLQueryItemsEncoding> default_();
};

/// Holds nothing: every encode works on an encoder of its own, so one
/// instance serves any number of threads at once.
class URLQueryItemsEncoder final : public URLQueryItemsEncoding {
public:
    URLQueryItemsEncoder() = default;

    /// Created on first use, never destroyed.
    static const std::shared_ptr<const URLQueryItemsEncoder>& shared();

    using URLQueryItemsEncoding::encode;
    /// Items in the order the value visits its keys; repeated keys are not merged.
    foundation::Result<std::vector<foundation::URLQueryItem>> encode(
        const foundation::EncodableRef& value) const override;
};

}  // namespace qmservices
