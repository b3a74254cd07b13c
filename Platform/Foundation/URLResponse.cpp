/*
 * Stores the metadata handed to the constructor unchanged and gives a one-line text form showing
 * just the URL; subclasses may override that text, as description() is virtual.
 */
#include "Platform/Foundation/URLResponse.hpp"

namespace foundation {

URLResponse::URLResponse(URL url, std::optional<std::string> mimeType, std::int64_t expectedContentLength,
                         std::optional<std::string> textEncodingName)
    : url_(std::move(url)),
      mimeType_(std::move(mimeType)),
      expectedContentLength_(expectedContentLength),
      textEncodingName_(std::move(textEncodingName)) {}

std::string URLResponse::description() const { return "<NSURLResponse> { URL: " + url_.absoluteString() + " }"; }

}  // namespace foundation
