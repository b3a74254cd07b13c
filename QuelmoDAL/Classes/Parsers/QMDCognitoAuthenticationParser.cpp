/*
 * Reads the token fields out of a finished future's JSON body. Each run first clears the flag and
 * the fields, then decodes the body and copies the members, so the results belong to the latest
 * run alone.
 */
#include "QuelmoDAL/Classes/Parsers/QMDCognitoAuthenticationParser.hpp"

#include <cmath>
#include <limits>

#include "Platform/Foundation/JSONSerialization.hpp"

namespace quelmodal {

namespace {

// The unsigned whole value of a JSON number: a fraction is cut off; negative, non-numbers and
// values beyond the range read as 0.
std::uint64_t unsignedLifetime(const foundation::Value& value) {
    // Exact integers are taken first, since a double cannot hold every large 64-bit value.
    if (auto whole = value.asUInt64()) return *whole;
    auto number = value.asDouble();
    // The maximum rounds up to 2^64 as a double, so >= also rejects 2^64, whose cast would be
    // undefined. 3599.7 passes and becomes 3599.
    if (!number || !std::isfinite(*number) || *number < 0 ||
        *number >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
        return 0;
    return static_cast<std::uint64_t>(*number);
}

}  // namespace

void QMDCognitoAuthenticationParser::parse() {
    setErrorEncountered(false);
    accessToken_.reset();
    tokenType_.reset();
    expiresIn_ = 0;
    if (!future() || !future()->data()) {
        setErrorEncountered(true);
        return;
    }
    auto decoded = foundation::JSONSerialization::jsonObject(*future()->data());
    if (!decoded || !decoded.value().isDictionary()) {
        setErrorEncountered(true);
        return;
    }
    const auto& object = *decoded.value().asDictionary();
    if (const auto* token = object["access_token"].asString()) accessToken_ = *token;
    if (const auto* type = object["token_type"].asString()) tokenType_ = *type;
    expiresIn_ = unsignedLifetime(object["expires_in"]);
}

}  // namespace quelmodal
