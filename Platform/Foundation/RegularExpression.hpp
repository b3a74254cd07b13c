#pragma once
// Regular expressions in ICU syntax over UTF-8 text. A compiled expression is
// an immutable value that may be used from several threads at once.
//
// Every match carries its ranges twice: in bytes of the UTF-8 text (for
// slicing std::string) and in UTF-16 code units (where the system counts
// positions as the platform's NSString does).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Text.hpp"

namespace foundation {

class RegularExpression {
public:
    enum class Options : unsigned {
        none = 0,
        caseInsensitive = 1 << 0,
        allowCommentsAndWhitespace = 1 << 1,
        ignoreMetacharacters = 1 << 2,
        dotMatchesLineSeparators = 1 << 3,
        anchorsMatchLines = 1 << 4,
        useUnixLineSeparators = 1 << 5,
        useUnicodeWordBoundaries = 1 << 6,
    };

    struct Match {
        /// Index 0 is the whole match, 1… the capture groups; a group that took
        /// no part in the match is absent. Byte offsets.
        std::vector<std::optional<NSRange>> ranges;
        /// The same ranges in UTF-16 code units.
        std::vector<std::optional<NSRange>> utf16Ranges;

        NSRange range() const { return *ranges.front(); }
        NSRange utf16Range() const { return *utf16Ranges.front(); }
        /// The text of a group of `text` (the text the match was made in); empty when absent.
        std::string group(std::string_view text, std::size_t index) const;
    };

    /// Compiles the pattern; an invalid pattern gives an NSCocoaErrorDomain error 2048.
    static Result<RegularExpression> create(std::string_view pattern, Options options = Options::none);

    const std::string& pattern() const;
    Options options() const;
    std::size_t numberOfCaptureGroups() const;

    std::optional<Match> firstMatch(std::string_view text) const;
    /// The first match inside a byte range of the text (clamped to the text).
    std::optional<Match> firstMatch(std::string_view text, NSRange byteRange) const;
    std::vector<Match> matches(std::string_view text) const;
    std::size_t numberOfMatches(std::string_view text) const;
    /// True when the whole text matches (the predicate "SELF MATCHES").
    bool matchesEntirely(std::string_view text) const;
    /// Every match replaced by the template ("$1" names a group, "\\$" a dollar sign).
    std::string stringByReplacingMatches(std::string_view text, std::string_view withTemplate) const;

    /// The pattern that matches `text` literally.
    static std::string escapedPattern(std::string_view text);
    /// The template that inserts `text` literally.
    static std::string escapedTemplate(std::string_view text);

private:
    struct Impl;
    explicit RegularExpression(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

constexpr RegularExpression::Options operator|(RegularExpression::Options a, RegularExpression::Options b) {
    return static_cast<RegularExpression::Options>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

}  // namespace foundation
