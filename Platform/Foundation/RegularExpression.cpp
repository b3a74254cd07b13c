/*
 * Compiles ICU patterns and runs them over UTF-8 text, reporting matches as byte ranges with
 * parallel UTF-16 ranges. The compiled pattern sits in a shared Impl, and each operation takes a
 * fresh matcher from it. The searches go through forEachMatch, whose callback says whether to
 * continue. Replacement works on a UTF-16 copy instead, since it returns text and needs no
 * offsets.
 */
#include "Platform/Foundation/RegularExpression.hpp"

#include "Platform/Foundation/ICUTextInternal.hpp"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cctype>

namespace foundation {

namespace {

constexpr long regexPatternErrorCode = 2048;  // the platform's NSFormattingError family

// Options are tested bit by bit, so they combine freely; a bit without a line here is dropped
// silently.
uint32_t icuFlags(RegularExpression::Options options) {
    auto has = [options](RegularExpression::Options o) {
        return (static_cast<unsigned>(options) & static_cast<unsigned>(o)) != 0;
    };
    uint32_t flags = 0;
    if (has(RegularExpression::Options::caseInsensitive)) flags |= UREGEX_CASE_INSENSITIVE;
    if (has(RegularExpression::Options::allowCommentsAndWhitespace)) flags |= UREGEX_COMMENTS;
    if (has(RegularExpression::Options::ignoreMetacharacters)) flags |= UREGEX_LITERAL;
    if (has(RegularExpression::Options::dotMatchesLineSeparators)) flags |= UREGEX_DOTALL;
    if (has(RegularExpression::Options::anchorsMatchLines)) flags |= UREGEX_MULTILINE;
    if (has(RegularExpression::Options::useUnixLineSeparators)) flags |= UREGEX_UNIX_LINES;
    if (has(RegularExpression::Options::useUnicodeWordBoundaries)) flags |= UREGEX_UWORD;
    return flags;
}

// A UText over the caller's UTF-8 bytes: native indices are byte offsets.
class Utf8Text {
public:
    // Borrows the bytes without copying, so the text must outlive this object and any matcher
    // reset to it.
    explicit Utf8Text(std::string_view text) {
        text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status_);
    }
    ~Utf8Text() { utext_close(text_); }
    // A copy would close the same UText twice.
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
    UText* get() const { return text_; }
    bool ok() const { return U_SUCCESS(status_); }

private:
    // Must start as U_ZERO_ERROR: ICU calls return at once when handed a failed status.
    UErrorCode status_ = U_ZERO_ERROR;
    UText* text_ = nullptr;
};

// Byte offset -> UTF-16 offset for every byte of one text, built on demand.
class Utf16Map {
public:
    explicit Utf16Map(std::string_view text) : text_(text) {}
    std::size_t operator()(std::size_t byte) {
        // A built table has at least one entry, even for empty text, so empty means not built yet.
        if (table_.empty()) build();
        return table_[std::min(byte, text_.size())];
    }

private:
    // Every byte of a character gets the offset where that character starts, and one extra entry
    // holds the total. For "aé😀" (1, 2 and 4 bytes) the table is 0, 1, 1, 2, 2, 2, 2, 4.
    void build() {
        table_.assign(text_.size() + 1, 0);
        std::size_t units = 0;
        std::size_t i = 0;
        while (i < text_.size()) {
            auto lead = static_cast<unsigned char>(text_[i]);
            std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // Keeps a sequence cut off by the end of the text from writing past the table.
            width = std::min(width, text_.size() - i);
            for (std::size_t k = 0; k < width; ++k) table_[i + k] = units;
            // Four-byte characters lie above U+FFFF and take a surrogate pair in UTF-16.
            units += width == 4 ? 2 : 1;
            i += width;
        }
        table_[text_.size()] = units;
    }
    std::string_view text_;
    std::vector<std::size_t> table_;
};

}  // namespace

struct RegularExpression::Impl {
    std::string pattern;
    Options options = Options::none;
    // RegexPattern is safe to share: every use creates its own matcher.
    std::unique_ptr<icu::RegexPattern> compiled;

    // Gives null when ICU cannot create a matcher; callers then report no match, zero groups or
    // unchanged text. The matcher refers to the compiled pattern, so Impl must outlive it.
    std::unique_ptr<icu::RegexMatcher> matcher() const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(status));
        return U_FAILURE(status) ? nullptr : std::move(m);
    }
};

// Index 0 is the whole match. An index out of range and a group that took no part both give an
// empty string, as does a group that matched nothing; look at ranges to tell them apart. Pass the
// same text that was searched, as only offsets are stored.
std::string RegularExpression::Match::group(std::string_view text, std::size_t index) const {
    if (index >= ranges.size() || !ranges[index]) return {};
    const auto& r = *ranges[index];
    // substr throws when the start lies past the end.
    if (r.location > text.size()) return {};
    return std::string(text.substr(r.location, r.length));
}

Result<RegularExpression> RegularExpression::create(std::string_view pattern, Options options) {
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icuString(pattern), icuFlags(options), parseError, status));
    if (U_FAILURE(status) || !compiled) {
        return NSError::make("NSCocoaErrorDomain", regexPatternErrorCode,
                             {{NSLocalizedDescriptionKey, "The value “" + std::string(pattern) + "” is invalid."},
                              {"NSInvalidValue", std::string(pattern)},
                              {"ICUError", u_errorName(status)}});
    }
    auto impl = std::make_shared<Impl>();
    impl->pattern = std::string(pattern);
    impl->options = options;
    impl->compiled = std::move(compiled);
    return RegularExpression(std::move(impl));
}

const std::string& RegularExpression::pattern() const { return impl_->pattern; }
RegularExpression::Options RegularExpression::options() const { return impl_->options; }

// Group 0 is not counted: "(a)(b)" gives 2.
std::size_t RegularExpression::numberOfCaptureGroups() const {
    auto m = impl_->matcher();
    return m ? static_cast<std::size_t>(m->groupCount()) : 0;
}

namespace {

// Calls onMatch for successive matches inside byteRange until it returns false. Offsets count from
// the start of text, not of the range.
template <class OnMatch>
void forEachMatch(const std::unique_ptr<icu::RegexMatcher>& matcher, std::string_view text, NSRange byteRange,
                  OnMatch&& onMatch) {
    if (!matcher) return;
    Utf8Text input(text);
    if (!input.ok()) return;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher takes a shallow clone of the UText: it reads the caller's bytes, which outlive it.
    matcher->reset(input.get());
    const auto start = static_cast<int64_t>(std::min(byteRange.location, text.size()));
    const auto limit = static_cast<int64_t>(std::min(byteRange.upperBound(), text.size()));
    // Both ends are clamped to the text and the end is never before the start: with 5 bytes, a
    // range starting at 8 becomes the empty region 5 to 5. By ICU's default, ^ and $ also match at
    // the region's edges.
    matcher->region(start, std::max(start, limit), status);
    if (U_FAILURE(status)) return;
    Utf16Map utf16(text);
    const int32_t groups = matcher->groupCount();
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegularExpression::Match match;
        for (int32_t g = 0; g <= groups; ++g) {
            int64_t s = matcher->start64(g, status);
            int64_t e = matcher->end64(g, status);
            // A group that took no part starts at -1, as group 1 of "(a)|b" does on "b". Empty
            // entries in both lists keep positions equal to group numbers, and clearing the status
            // lets the search go on.
            if (U_FAILURE(status) || s < 0) {
                status = U_ZERO_ERROR;
                match.ranges.emplace_back();
                match.utf16Ranges.emplace_back();
                continue;
            }
            auto bs = static_cast<std::size_t>(s);
            auto be = static_cast<std::size_t>(e);
            match.ranges.push_back(NSRange{bs, be - bs});
            // For "\d" on "é1" the byte range is {2, 1} and the UTF-16 range {1, 1}.
            match.utf16Ranges.push_back(NSRange{utf16(bs), utf16(be) - utf16(bs)});
        }
        if (!onMatch(std::move(match))) break;
    }
}

}  // namespace

std::optional<RegularExpression::Match> RegularExpression::firstMatch(std::string_view text) const {
    return firstMatch(text, NSRange{0, text.size()});
}

std::optional<RegularExpression::Match> RegularExpression::firstMatch(std::string_view text, NSRange byteRange) const {
    std::optional<Match> first;
    forEachMatch(impl_->matcher(), text, byteRange, [&first](Match match) {
        first = std::move(match);
        // Stops the search after one match.
        return false;
    });
    return first;
}

std::vector<RegularExpression::Match> RegularExpression::matches(std::string_view text) const {
    std::vector<Match> all;
    forEachMatch(impl_->matcher(), text, NSRange{0, text.size()}, [&all](Match match) {
        all.push_back(std::move(match));
        return true;
    });
    return all;
}

// Builds the full match list just to count it, so call matches once if both are needed.
std::size_t RegularExpression::numberOfMatches(std::string_view text) const { return matches(text).size(); }

bool RegularExpression::matchesEntirely(std::string_view text) const {
    auto matcher = impl_->matcher();
    if (!matcher) return false;
    Utf8Text input(text);
    if (!input.ok()) return false;
    UErrorCode status = U_ZERO_ERROR;
    matcher->reset(input.get());
    // Unlike find, matches must consume the whole input and backtracks to do so: "a|ab" matches
    // "ab" entirely, while firstMatch finds only "a".
    bool result = matcher->matches(status) && U_SUCCESS(status);
    return result;
}

std::string RegularExpression::stringByReplacingMatches(std::string_view text, std::string_view withTemplate) const {
    auto matcher = impl_->matcher();
    if (!matcher) return std::string(text);
    // The matcher keeps a reference to this string, so it must be a named local that lives past
    // replaceAll.
    icu::UnicodeString input = icuString(text);
    matcher->reset(input);
    UErrorCode status = U_ZERO_ERROR;
    // In the template, $1 inserts group 1 and a backslash makes the next character literal.
    icu::UnicodeString replaced = matcher->replaceAll(icuString(withTemplate), status);
    // A template naming a group the pattern lacks leaves the text as it was.
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

std::string RegularExpression::escapedPattern(std::string_view text) {
    // A backslash before any ASCII character that is no letter or digit makes it literal.
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && (std::ispunct(u) || u == ' ')) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Makes text insert literally through stringByReplacingMatches, where only backslash and dollar
// are special: "$5" becomes "\$5".
std::string RegularExpression::escapedTemplate(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '$') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace foundation
