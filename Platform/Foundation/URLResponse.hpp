#pragma once
// The metadata of a loaded URL: the URL, the MIME type, the expected length
// and the text encoding. HTTP answers are HTTPURLResponse.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.hpp"

namespace foundation {

class URLResponse {
public:
    /// `expectedContentLength` is -1 when unknown.
    URLResponse(URL url, std::optional<std::string> mimeType, std::int64_t expectedContentLength,
                std::optional<std::string> textEncodingName);
    virtual ~URLResponse() = default;

    const URL& url() const { return url_; }
    const std::optional<std::string>& mimeType() const { return mimeType_; }
    std::int64_t expectedContentLength() const { return expectedContentLength_; }
    const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }

    virtual std::string description() const;

private:
    URL url_;
    std::optional<std::string> mimeType_;
    std::int64_t expectedContentLength_;
    std::optional<std::string> textEncodingName_;
};

}  // namespace foundation
