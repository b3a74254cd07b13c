/*
 * Parses, prints, increments and codes three-part version numbers. Raw values, decoded strings and
 * literals all go through create, so they accept the same text and differ only in how they report
 * a failure: no value, an error, or the end of the program. Encoding writes the dotted text that
 * decoding parses again.
 */
#include "Modules/Groundwork/Sources/SemanticVersion.hpp"

#include <charconv>
#include <limits>
#include <vector>

#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Modules/Groundwork/Sources/SingleValueDecodingContainer+Extensions.hpp"
#include "Platform/Foundation/Exception.hpp"

namespace groundwork {

namespace {

// A decimal 64-bit integer: an optional "+" or "-", then ASCII digits only.
std::optional<std::int64_t> parseInteger(std::string_view piece) {
    std::string_view digits = piece;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    // Checking each character here also refuses a second sign, as in "+-5".
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // from_chars takes a leading "-" but not a "+".
    std::string_view number = piece.front() == '+' ? digits : piece;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number outside the 64-bit range gives no value, just as text does.
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

foundation::Result<SemanticVersion> SemanticVersion::create(std::string_view string) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // With <= the empty piece after a trailing dot, or of an empty string, still gets a pass;
    // start then becomes size + 1 and ends the loop.
    while (start <= string.size()) {
        std::size_t dot = string.find('.', start);
        if (dot == std::string_view::npos) dot = string.size();
        std::string_view piece = string.substr(start, dot - start);
        // Pieces that are empty or not integers are skipped without an error and later numbers
        // move up: "1.x.2" gives 1 and 2, hence 1.2.0.
        if (!piece.empty())
            if (auto number = parseInteger(piece)) numbers.push_back(*number);
        start = dot + 1;
    }
    // Counts the parsed numbers, not the pieces.
    if (numbers.empty() || numbers.size() > 3)
        return SimpleError::make("Invalid semantic version string \"" + std::string(string) + "\".");
    // Missing trailing parts become zero: "2" gives 2.0.0.
    numbers.resize(3, 0);
    return SemanticVersion(numbers[0], numbers[1], numbers[2]);
}

std::optional<SemanticVersion> SemanticVersion::fromRawValue(std::string_view rawValue) {
    auto version = create(rawValue);
    if (!version) return std::nullopt;
    return version.value();
}

std::string SemanticVersion::stringRepresentation() const {
    return std::to_string(majorVersion) + "." + std::to_string(minorVersion) + "." + std::to_string(patchVersion);
}

foundation::Result<SemanticVersion> SemanticVersion::incremented(IncrementType increment) const {
    // Each case tests against this before adding one, because signed overflow is undefined. Lower
    // parts restart at zero: a minor increment turns 1.4.7 into 1.5.0.
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    auto refuse = [this](const char* component) -> foundation::Result<SemanticVersion> {
        return SimpleError::make("Cannot increment the " + std::string(component) + " version of " +
                                 stringRepresentation() + " beyond the largest value");
    };
    switch (increment) {
        case IncrementType::major:
            if (majorVersion == largest) return refuse("major");
            return SemanticVersion(majorVersion + 1, 0, 0);
        case IncrementType::minor:
            if (minorVersion == largest) return refuse("minor");
            return SemanticVersion(majorVersion, minorVersion + 1, 0);
        case IncrementType::patch:
            if (patchVersion == largest) return refuse("patch");
            return SemanticVersion(majorVersion, minorVersion, patchVersion + 1);
    }
    // Reached only when the argument holds none of the listed enumerators.
    return refuse("unknown");
}

void SemanticVersion::encode(foundation::Encoder& encoder) const {
    encoder.singleValueContainer().encode(stringRepresentation());
}

foundation::Result<SemanticVersion> SemanticVersion::decode(foundation::Decoder& decoder) {
    auto container = decoder.singleValueContainer();
    if (!container) return container.error();
    auto text = decodeValue<std::string>(container.value());
    if (!text) return text.error();
    // Text that is no version fails with the error from create.
    return create(text.value());
}

SemanticVersion semanticVersionFromLiteral(std::string_view text) {
    auto version = SemanticVersion::create(text);
    // Stops the program on a bad literal, so callers get a version without checking a result.
    if (!version) foundation::fatalError(version.error()->localizedDescription());
    return version.value();
}

}  // namespace groundwork
