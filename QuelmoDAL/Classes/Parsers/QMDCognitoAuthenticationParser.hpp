#pragma once
// The parser of a token answer: a JSON object with "access_token",
// "token_type" and "expires_in" (a missing lifetime reads as 0).

#include <cstdint>
#include <optional>
#include <string>

#include "QuelmoDAL/Classes/Parsers/QMDParser.hpp"

namespace quelmodal {

class QMDCognitoAuthenticationParser final : public QMDParser {
public:
    using QMDParser::QMDParser;

    /// Fills the three fields, or sets errorEncountered for no body, a body that is no JSON and a
    /// JSON value that is no object. A member of another type reads as missing.
    void parse() override;

    const std::optional<std::string>& accessToken() const { return accessToken_; }
    const std::optional<std::string>& tokenType() const { return tokenType_; }
    std::uint64_t expiresIn() const { return expiresIn_; }

protected:
    std::string_view parserClassName() const override { return "QMDCognitoAuthenticationParser"; }

private:
    std::optional<std::string> accessToken_;
    std::optional<std::string> tokenType_;
    std::uint64_t expiresIn_ = 0;
};

}  // namespace quelmodal
