#pragma once
// The URLs of the listing document's texts (links, attachments, logos). A text
// is escaped with the URL query set before it is parsed: every byte outside the
// set becomes "%XX", except a "%" that already begins a well-formed escape, so
// the service's properly escaped links keep their meaning ("%20" stays "%20").

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.hpp"

namespace quelmodal {

/// `text` with the bytes outside the URL query set escaped, valid escapes kept.
std::string percentEncodedForListingURL(std::string_view text);
/// The URL of the escaped text; none when it does not parse (the empty text does not).
std::optional<foundation::URL> listingDocumentURL(std::string_view text);
/// The same URL, made in `batch`'s room when its text needs no escape.
std::optional<foundation::URL> listingDocumentURL(std::string_view text, foundation::URL::Batch& batch);

}  // namespace quelmodal
