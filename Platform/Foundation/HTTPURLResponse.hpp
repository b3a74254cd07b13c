#pragma once
// The answer of an HTTP server: status code and header fields. MIME type,
// text encoding and expected length come from the header fields.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLResponse.hpp"

namespace foundation {

class HTTPURLResponse : public URLResponse {
public:
    /// Fields of the same name are expected joined by ", " already (see URLSession).
    HTTPURLResponse(URL url, int statusCode, std::optional<std::string> httpVersion, HTTPHeaderFields headerFields);
    static std::shared_ptr<const HTTPURLResponse> create(URL url, int statusCode,
                                                         std::optional<std::string> httpVersion = "HTTP/1.1",
                                                         HTTPHeaderFields headerFields = {});

    int statusCode() const { return statusCode_; }
    const std::optional<std::string>& httpVersion() const { return httpVersion_; }
    const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;

    /// The status's text in lower case ("not found"); for unknown codes the text of their class.
    static std::string localizedStringForStatusCode(int statusCode);

    /// URL, status code and the names of the header fields; never a field's value,
    /// since values may carry credentials or cookies and descriptions reach logs.
    std::string description() const override;

private:
    HTTPURLResponse(URL url, int statusCode, std::optional<std::string> httpVersion, HTTPHeaderFields&& headerFields,
                    const std::string* contentType);

    int statusCode_;
    std::optional<std::string> httpVersion_;
    HTTPHeaderFields headerFields_;
};

}  // namespace foundation
