#pragma once
// Digests and message authentication: SHA-256 and HMAC over SHA-256 with a
// symmetric key. Digests are fixed-size byte arrays with a hex text form.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cryptokit {

/// Lower-case hexadecimal text of bytes, two digits per byte.
std::string hexString(std::span<const std::uint8_t> bytes);

struct SHA256Digest {
    static constexpr std::size_t byteCount = 32;
    std::array<std::uint8_t, byteCount> bytes{};

    std::string hexString() const { return cryptokit::hexString(bytes); }
    auto operator<=>(const SHA256Digest&) const = default;
};

struct SHA256 {
    using Digest = SHA256Digest;
    static constexpr std::size_t byteCount = SHA256Digest::byteCount;

    static Digest hash(std::span<const std::uint8_t> data);
    static Digest hash(std::string_view data);
};

/// Key material for HMAC. Keys of any length are accepted, as HMAC defines.
class SymmetricKey {
public:
    explicit SymmetricKey(std::span<const std::uint8_t> data) : bytes_(data.begin(), data.end()) {}
    explicit SymmetricKey(std::string_view data) : bytes_(data.begin(), data.end()) {}

    std::size_t bitCount() const { return bytes_.size() * 8; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

template <class H>
struct HashedAuthenticationCode {
    static constexpr std::size_t byteCount = H::byteCount;
    std::array<std::uint8_t, byteCount> bytes{};

    std::string hexString() const { return cryptokit::hexString(bytes); }
    auto operator<=>(const HashedAuthenticationCode&) const = default;
};

template <class H>
struct HMAC;

template <>
struct HMAC<SHA256> {
    using MAC = HashedAuthenticationCode<SHA256>;

    static MAC authenticationCode(std::span<const std::uint8_t> data, const SymmetricKey& key);
    static MAC authenticationCode(std::string_view data, const SymmetricKey& key);
};

}  // namespace cryptokit
