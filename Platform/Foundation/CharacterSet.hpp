#pragma once
// Sets of Unicode scalars with the platform's standard members, for trimming
// and splitting text. Sets are immutable values and safe to share.

#include <memory>
#include <string_view>

namespace foundation {

class CharacterSet {
public:
    /// The space separators (Unicode Zs) and the horizontal tab; no line breaks.
    static CharacterSet whitespaces();
    /// Every separator (Unicode Z), the controls U+0009 to U+000D and U+0085.
    static CharacterSet whitespacesAndNewlines();
    /// U+000A to U+000D, U+0085, U+2028 and U+2029.
    static CharacterSet newlines();
    /// Decimal digits of every script (Unicode Nd).
    static CharacterSet decimalDigits();
    /// Letters and marks (Unicode L and M).
    static CharacterSet letters();
    /// Letters, marks and numbers (Unicode L, M and N).
    static CharacterSet alphanumerics();
    /// Punctuation (Unicode P).
    static CharacterSet punctuationCharacters();
    /// Controls and format characters (Unicode Cc and Cf).
    static CharacterSet controlCharacters();

    /// The scalars of a UTF-8 text.
    explicit CharacterSet(std::string_view charactersIn);

    bool contains(char32_t scalar) const;
    CharacterSet inverted() const;
    CharacterSet unioned(const CharacterSet& other) const;

private:
    struct Impl;
    explicit CharacterSet(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    static CharacterSet fromPattern(const char* pattern);
    std::shared_ptr<const Impl> impl_;
};

}  // namespace foundation
