#pragma once
// The app token of the "X-App-Id" header: HMAC-SHA-256 over the user agent, the
// app version and a counter of 60-second steps, truncated as HOTP does
// (without reducing to a fixed number of digits).
//
// The key is a setting of the build. It is not held in clear: the build keeps
// its bytes XOR-ed with a pad that the program forms at run time, and `seed`
// undoes that at each read. The key is never logged.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace qmnetwork {

class OTPGenerator {
public:
    OTPGenerator(std::string userAgent, std::string appVersion);

    const std::string& userAgent() const { return userAgent_; }
    const std::string& appVersion() const { return appVersion_; }
    /// The length of one counter step: 60 seconds.
    foundation::TimeInterval newTokenGenerationIntervalInSeconds() const { return interval_; }

    /// The token for `date`: 1 to 10 decimal digits, no leading zeros.
    std::string generateToken(foundation::Date date) const;

    /// The HMAC key (the build's key).
    static std::string seed();
    /// The pad the key's bytes are XOR-ed with, formed once.
    static const std::vector<std::uint8_t>& salt();
    /// Byte i of `bytes` XOR byte (i mod pad length) of `cipher`, read as UTF-8
    /// (invalid sequences become U+FFFD). An empty pad leaves the bytes unchanged.
    static std::string decode(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> cipher);

    /// The counter of `date`: |seconds since 1970| / interval, rounded up.
    static std::uint64_t counter(foundation::Date date, foundation::TimeInterval interval);
    /// The truncated HMAC-SHA-256 of `userAgent`, `appVersion` and the counter's
    /// decimal digits (no separators) under `key`.
    static std::string token(std::string_view key, std::string_view userAgent, std::string_view appVersion,
                             std::uint64_t counter);

private:
    std::string userAgent_;
    std::string appVersion_;
    foundation::TimeInterval interval_ = 60;
};

}  // namespace qmnetwork
