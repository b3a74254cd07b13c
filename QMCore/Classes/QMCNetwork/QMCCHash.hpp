#pragma once
// SHA-256 digests of texts: the raw digest as a text of 32 byte-sized
// characters, and its lower-case hexadecimal form.

#include <cstddef>
#include <string>
#include <string_view>

namespace qmcore {

class QMCCHash final {
public:
    QMCCHash() = delete;

    /// The SHA-256 digest of the text's UTF-8 bytes, one character per digest byte.
    static std::string hashSHA256_RAW(std::string_view text);
    /// Two lower-case hexadecimal digits for each of the first `digestLength` characters
    /// (all of them when the text is shorter).
    static std::string hexFromHash(std::string_view hash, std::size_t digestLength);
    /// 64 lower-case hexadecimal digits of the text's SHA-256 digest.
    static std::string hashSHA256(std::string_view text);
};

}  // namespace qmcore
