#include "QuelmoDAL/Classes/Helpers/ListingDocumentURL.hpp"

#include "Platform/Foundation/PercentEncoding.hpp"

namespace quelmodal {

namespace {

constexpr auto allowed = foundation::URLCharacterSet::urlQueryAllowed();
static_assert(!allowed.contains('%'), "an escape's own sign is never taken as plain");

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The length of the run at the start that the escape leaves as it is, up to the first byte that may
// change ("%" is outside the set).
std::size_t plainPrefixLength(std::string_view text) { return allowed.spanFrom(text, 0); }

}  // namespace

std::string percentEncodedForListingURL(std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    // Most texts need no escape at all: the run up to the first byte that may is copied whole.
    const std::size_t plain = plainPrefixLength(text);
    std::string encoded;
    if (plain == text.size()) {
        encoded.assign(text);
        return encoded;
    }
    encoded.reserve(text.size() + 16);
    encoded.append(text.substr(0, plain));
    for (std::size_t i = plain; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            encoded.append(text.substr(i, 3));
            i += 2;
        } else if (allowed.contains(byte)) {
            encoded.push_back(static_cast<char>(byte));
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[byte >> 4]);
            encoded.push_back(hex[byte & 15]);
        }
    }
    return encoded;
}

std::optional<foundation::URL> listingDocumentURL(std::string_view text) {
    // A text needing no escape is parsed as it is, without an escaped copy first.
    if (plainPrefixLength(text) == text.size()) return foundation::URL::create(text);
    return foundation::URL::create(percentEncodedForListingURL(text));
}

}  // namespace quelmodal
