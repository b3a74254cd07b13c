#include "QuelmoDAL/Classes/Helpers/ListingDocumentURL.hpp"

#include "Platform/Foundation/PercentEncoding.hpp"

namespace quelmodal {

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string percentEncodedForListingURL(std::string_view text) {
    constexpr auto allowed = foundation::URLCharacterSet::urlQueryAllowed();
    constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    return foundation::URL::create(percentEncodedForListingURL(text));
}

}  // namespace quelmodal
