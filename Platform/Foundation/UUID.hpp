#pragma once
// A universally unique identifier (RFC 4122). A new one is random (version 4,
// from the system's secure random source); its standard text is 36 characters,
// upper-case hexadecimal digits in groups of 8-4-4-4-12 joined by "-".

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class UUID {
public:
    /// A new random identifier.
    UUID();
    explicit UUID(const std::array<std::uint8_t, 16>& bytes) : uuid_(bytes) {}
    /// The identifier of a standard text, upper- or lower-case digits; none for any other text.
    static std::optional<UUID> create(std::string_view uuidString);

    const std::array<std::uint8_t, 16>& uuid() const { return uuid_; }
    /// Upper-case standard text, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;
    /// The same text in lower case.
    std::string lowercaseString() const;

    auto operator<=>(const UUID&) const = default;

private:
    std::array<std::uint8_t, 16> uuid_{};
};

}  // namespace foundation

template <>
struct std::hash<foundation::UUID> {
    std::size_t operator()(const foundation::UUID& value) const {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(value.uuid().data()), value.uuid().size()));
    }
};
