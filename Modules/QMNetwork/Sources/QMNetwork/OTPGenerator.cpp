/*
 * Derives a numeric token from the user agent, the app version and the time. generateToken turns
 * the date into a counter step and returns the remembered token if step and both texts match;
 * otherwise it decodes the key, computes the HMAC and remembers the result. That memory is one
 * entry shared by all generators in the process and guarded by a mutex.
 */
#include "Modules/QMNetwork/Sources/QMNetwork/OTPGenerator.hpp"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "Modules/QMNetwork/Generated/AppIdKey.hpp"
#include "Platform/CryptoKit/CryptoKit.hpp"

namespace qmnetwork {

namespace {

// Appends the UTF-8 text of `bytes`, each invalid sequence replaced by U+FFFD.
std::string validUTF8(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        std::size_t length = 0;
        std::uint32_t min = 0;
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, min = 0x10000;
        }
        // Length 0 marks a byte that cannot start a sequence, such as a stray 0x80. The bounds
        // test also stops the loop below from reading past the end.
        bool valid = length != 0 && i + length <= bytes.size();
        // The mask keeps the lead byte's payload bits: for C3 A9, C3 & 1F = 3, then 3 << 6 | 29 =
        // E9, which is U+00E9.
        std::uint32_t code = length ? (b & (0x7F >> length)) : 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // The minimum rejects overlong forms (C0 80 yields 0, below 0x80); values above 10FFFF and
        // surrogates are rejected too.
        valid = valid && code >= min && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            out.append(reinterpret_cast<const char*>(&bytes[i]), length);
            i += length;
        } else {
            out += replacement;
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // still read. A cut-off E2 82 gives two replacements.
            ++i;
        }
    }
    return out;
}

}  // namespace

OTPGenerator::OTPGenerator(std::string userAgent, std::string appVersion)
    : userAgent_(std::move(userAgent)), appVersion_(std::move(appVersion)) {}

namespace {
// The last token formed: every request within one counter step asks for the
// same one, and forming it costs an HMAC.
struct LastToken {
    std::mutex mutex;
    std::string userAgent;
    std::string appVersion;
    std::uint64_t counter = 0;
    std::optional<std::string> token;
};

LastToken& lastToken() {
    // Never freed, so the reference stays usable even while the process exits.
    static auto* last = new LastToken();
    return *last;
}
}  // namespace

std::string OTPGenerator::generateToken(foundation::Date date) const {
    const std::uint64_t step = counter(date, interval_);
    auto& last = lastToken();
    {
        std::lock_guard lock(last.mutex);
        if (last.token && last.counter == step && last.userAgent == userAgent_ && last.appVersion == appVersion_) {
            return *last.token;
        }
    }
    // Computed outside the lock, so other threads are not held up by the HMAC. Two threads missing
    // at once both compute, and the later one's entry stays.
    std::string fresh = token(seed(), userAgent_, appVersion_, step);
    std::lock_guard lock(last.mutex);
    last.userAgent = userAgent_;
    last.appVersion = appVersion_;
    last.counter = step;
    last.token = fresh;
    return fresh;
}

// The plain key is rebuilt at each call; generateToken gets here only when the remembered token
// does not match.
std::string OTPGenerator::seed() { return decode(generated::appIdKeyCipher, salt()); }

const std::vector<std::uint8_t>& OTPGenerator::salt() {
    static const auto* pad = [] {
        const auto digest = cryptokit::SHA256::hash(generated::appIdKeyPadSource);
        return new std::vector<std::uint8_t>(digest.bytes.begin(), digest.bytes.end());
    }();
    return *pad;
}

std::string OTPGenerator::decode(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> cipher) {
    std::vector<std::uint8_t> plain(bytes.begin(), bytes.end());
    // An empty pad would make the modulo below divide by zero.
    if (!cipher.empty()) {
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] ^= cipher[i % cipher.size()];
    }
    return validUTF8(plain);
}

std::uint64_t OTPGenerator::counter(foundation::Date date, foundation::TimeInterval interval) {
    // Rounding up means 60 s gives 1, while 61 s and 120 s both give 2. The absolute value makes
    // dates before 1970 mirror later ones.
    const double steps = std::ceil(std::fabs(date.timeIntervalSince1970()) / interval);
    // A zero interval gives infinity or NaN and a negative one a value below zero; such results
    // count as step 0.
    if (!std::isfinite(steps) || steps < 0) return 0;
    // As a double the limit rounds to 2^64, so >= catches each value whose cast would be
    // undefined.
    if (steps >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(steps);
}

std::string OTPGenerator::token(std::string_view key, std::string_view userAgent, std::string_view appVersion,
                                std::uint64_t counter) {
    std::string message;
    // 20 is the most decimal digits a 64-bit counter can have.
    message.reserve(userAgent.size() + appVersion.size() + 20);
    message.append(userAgent).append(appVersion).append(std::to_string(counter));
    const auto mac = cryptokit::HMAC<cryptokit::SHA256>::authenticationCode(message, cryptokit::SymmetricKey(key));
    // The low four bits give 0 to 15, so the four bytes read end at index 18 at most, within the
    // 32-byte MAC.
    const std::size_t offset = mac.bytes.back() & 0x0F;
    // Big-endian, with the top bit cleared to keep the value below 2^31: bytes 80 00 01 00 become
    // 0x100, the token "256".
    const std::uint32_t value = (std::uint32_t{mac.bytes[offset]} << 24 | std::uint32_t{mac.bytes[offset + 1]} << 16 |
                                 std::uint32_t{mac.bytes[offset + 2]} << 8 | std::uint32_t{mac.bytes[offset + 3]}) &
                                0x7FFFFFFFu;
    return std::to_string(value);
}

}  // namespace qmnetwork
