#pragma once
// Bytes as a value. The buffer always keeps `paddingSize` zeroed bytes beyond
// its count, so the JSON parser can read past the end without copying.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.hpp"

namespace foundation {

class Data {
public:
    /// Zeroed bytes kept readable beyond count() (at least the JSON parser's padding).
    static constexpr std::size_t paddingSize = 64;

    Data() = default;
    Data(const void* bytes, std::size_t count);
    explicit Data(std::string_view bytes);
    explicit Data(const std::vector<std::uint8_t>& bytes);
    Data(std::initializer_list<std::uint8_t> bytes);
    static Data fromString(std::string_view bytes) { return Data(bytes); }
    /// `count` zero bytes.
    static Data zeros(std::size_t count);

    std::size_t count() const { return count_; }
    std::size_t size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    /// Never null (an empty Data points at its zeroed padding).
    const std::uint8_t* bytes() const { return storage_.empty() ? emptyBytes() : storage_.data(); }
    std::uint8_t* mutableBytes();
    const char* chars() const { return reinterpret_cast<const char*>(bytes()); }
    /// Bytes that may be read beyond count() (zeroed): at least paddingSize.
    std::size_t readablePadding() const;

    std::string_view view() const { return {chars(), count_}; }
    std::string toString() const { return std::string(view()); }
    std::vector<std::uint8_t> toVector() const { return {bytes(), bytes() + count_}; }

    std::uint8_t operator[](std::size_t index) const { return bytes()[index]; }
    const std::uint8_t* begin() const { return bytes(); }
    const std::uint8_t* end() const { return bytes() + count_; }

    void append(const void* bytes, std::size_t count);
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    void append(const Data& other) { append(other.bytes(), other.count()); }
    void append(std::uint8_t byte) { append(&byte, 1); }
    /// Grows with zeros or shrinks; the padding stays zeroed.
    void resize(std::size_t count);
    void reserve(std::size_t capacity);
    void removeAll() { resize(0); }

    /// The bytes in [offset, offset + length), clamped to the bytes held.
    Data subdata(std::size_t offset, std::size_t length) const;

    /// Lower-case hexadecimal digits, two per byte.
    std::string hexString() const;

    /// The whole file, or an NSCocoaErrorDomain error (260 missing, 257 no permission, 256 other).
    static Result<Data> contentsOfFile(const std::string& path);
    /// Writes the bytes to `path`; atomically through a temporary file in the same folder and a
    /// rename, so readers see the old or the new content, never a part.
    Result<void> writeToFile(const std::string& path, bool atomically = true) const;

    friend bool operator==(const Data& a, const Data& b) { return a.view() == b.view(); }
    friend auto operator<=>(const Data& a, const Data& b) { return a.view() <=> b.view(); }

private:
    static const std::uint8_t* emptyBytes();
    void ensureCapacity(std::size_t count);

    std::vector<std::uint8_t> storage_;  // count_ bytes, then zeroed padding
    std::size_t count_ = 0;
};

}  // namespace foundation
