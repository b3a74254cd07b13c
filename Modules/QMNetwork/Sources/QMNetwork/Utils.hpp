#pragma once
// Small values of the request layer: the body content types, the value of the
// "Authorization" header, and the error of an answer body that cannot be decoded.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Platform/Foundation/Error.hpp"

namespace qmnetwork {

/// Header name to header value.
using HeaderFields = std::map<std::string, std::string>;

enum class ContentType { json, formURL };

/// "application/json" or "application/x-www-form-urlencoded".
std::string_view rawValue(ContentType contentType);
std::optional<ContentType> contentTypeFromRawValue(std::string_view text);

/// The scheme word and credential of an "Authorization" header.
class AuthorizationHeader {
public:
    AuthorizationHeader(std::string type, std::string token) : type_(std::move(type)), token_(std::move(token)) {}

    const std::string& type() const { return type_; }
    const std::string& token() const { return token_; }
    /// The header's value: type, one blank, token.
    std::string description() const { return type_ + " " + token_; }

private:
    std::string type_;
    std::string token_;
};

/// A body that does not decode into the expected type. Category
/// "DataParsingError", code -1002.
class DataParsingError final : public foundation::Error, public qmutils::QMError {
public:
    enum class Case { invalidResponse };

    static std::shared_ptr<const DataParsingError> invalidResponse(std::string message);
    DataParsingError(Case kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Case kind() const { return kind_; }

    std::string category() const override { return "DataParsingError"; }
    long code() const override { return -1002; }
    /// The text carried by the case.
    std::string message() const override { return message_; }

    std::string domain() const override { return category(); }
    /// The carried text.
    std::string localizedDescription() const override { return message_; }

private:
    Case kind_;
    std::string message_;
};

/// The default text form of an error, as failure messages quote it:
/// `Error Domain=<domain> Code=<code> "<description>"`; coding errors give their
/// own stable description. User info is left out: it may carry URLs and tokens.
std::string errorDescription(const foundation::Error& error);

}  // namespace qmnetwork
