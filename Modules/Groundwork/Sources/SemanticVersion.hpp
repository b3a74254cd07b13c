#pragma once
// Version numbers of the form major.minor.patch: parsed from text, printed as
// text, ordered numerically component by component, coded as one text value.
// Pre-release and build suffixes are not kept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Modules/Groundwork/Sources/ComaprableByComparator.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Error.hpp"

namespace groundwork {

class SemanticVersion : public ComparableByComparator<SemanticVersion> {
public:
    enum class IncrementType { major, minor, patch };

    std::int64_t majorVersion = 0;
    std::int64_t minorVersion = 0;
    std::int64_t patchVersion = 0;

    constexpr SemanticVersion(std::int64_t majorVersion, std::int64_t minorVersion, std::int64_t patchVersion)
        : majorVersion(majorVersion), minorVersion(minorVersion), patchVersion(patchVersion) {}

    /// Splits at "." (empty pieces dropped), keeps the pieces that are decimal
    /// 64-bit integers (an optional sign, then ASCII digits) and takes them as
    /// major, minor and patch; missing ones are 0. No number or more than three:
    /// SimpleError `Invalid semantic version string "<text>".`
    static foundation::Result<SemanticVersion> create(std::string_view string);
    /// The parsed version, or none.
    static std::optional<SemanticVersion> fromRawValue(std::string_view rawValue);

    /// "1.2.3"; a negative number keeps its sign.
    std::string stringRepresentation() const;
    std::string description() const { return stringRepresentation(); }
    std::string rawValue() const { return stringRepresentation(); }

    /// The next version: major + 1 with 0.0, minor + 1 with patch 0, or patch + 1.
    /// A component already at the largest 64-bit value cannot go up: SimpleError.
    foundation::Result<SemanticVersion> incremented(IncrementType increment) const;

    /// Major, then minor, then patch; built once for the process.
    static const auto& comparator() {
        static constexpr ChainedKeyPathComparator value{
            &SemanticVersion::patchVersion,
            ChainedKeyPathComparator{&SemanticVersion::minorVersion,
                                     SingleKeyPathComparator{&SemanticVersion::majorVersion}}};
        return value;
    }

    /// One text value: stringRepresentation().
    void encode(foundation::Encoder& encoder) const;
    /// One text value, parsed as create() does; its errors are passed on.
    static foundation::Result<SemanticVersion> decode(foundation::Decoder& decoder);
};

/// The version of a literal; a literal that does not parse is a programming error and stops the program.
SemanticVersion semanticVersionFromLiteral(std::string_view text);

inline namespace literals {

inline SemanticVersion operator""_semver(const char* text, std::size_t length) {
    return semanticVersionFromLiteral(std::string_view(text, length));
}
/// A one-character literal.
inline SemanticVersion operator""_semver(char character) {
    return semanticVersionFromLiteral(std::string_view(&character, 1));
}

}  // namespace literals

}  // namespace groundwork
