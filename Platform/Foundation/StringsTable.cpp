/*
 * Turns tables of quoted key and value pairs into a map and back. A file is loaded whole and its
 * first bytes decide whether it goes through the property-list reader or the text parser; both
 * give the same kind of map. The parser moves a single position through the text, each step
 * starting where the last one stopped, and the first error ends it with no partial table. Writing
 * escapes what the parser would otherwise take as syntax, along with control characters.
 */
#include "Platform/Foundation/StringsTable.hpp"
#include "Platform/Foundation/Text.hpp"

#include <cstdint>
#include <fstream>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/PropertyList.hpp"

namespace foundation {

std::string StringsTableError::localizedDescription() const {
    return source_ + ":" + std::to_string(line_) + ":" + std::to_string(column_) + ": " + reason_;
}

namespace {

// Splits a code point into one to four bytes: U+2019 becomes E2 80 99. Surrogates and zero are not
// checked here; the caller has already turned them away.
void appendUTF8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isSpecialInQuotes(char c) { return c == '"' || c == '\\' || c == '\0'; }

// The offset of the first quote, backslash or NUL at or after `from`, or the text's size.
std::size_t endOfPlainRun(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), nul = _mm_setzero_si128();
    // Goes on only while 16 whole bytes remain, so the load never reads past the view; the loop
    // below takes the rest.
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                             _mm_cmpeq_epi8(bytes, nul));
        // Bit n of the mask stands for byte n, so the lowest set bit is the first hit. With bits 3
        // and 6 set the result is from + 3.
        if (const int mask = _mm_movemask_epi8(special)) return from + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (from < text.size() && !isSpecialInQuotes(text[from])) ++from;
    return from;
}

// Keeps a view of the text and a reference to the source name, so both must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, const std::string& source) : text_(text), source_(source) {}

    Result<StringsTable::Entries> run() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        // The whole text is checked before parsing, which lets quoted copy raw bytes without
        // looking at their encoding. An empty text passes and gives an empty table.
        if (auto bad = firstInvalidUTF8Offset(text_)) return fail(*bad, "invalid UTF-8");
        StringsTable::Entries entries;
        while (true) {
            if (auto e = skipSpaceAndComments()) return e;
            if (pos_ == text_.size()) return entries;
            std::string key, value;
            if (auto e = quoted(key, "a quoted key")) return e;
            if (auto e = expect('=')) return e;
            if (auto e = quoted(value, "a quoted value")) return e;
            if (auto e = expect(';')) return e;
            // A key given twice keeps its last value.
            entries.insert_or_assign(std::move(key), std::move(value));
        }
    }

private:
    ErrorPtr fail(std::size_t at, std::string reason) const {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return std::make_shared<const StringsTableError>(source_, line, column, std::move(reason));
    }

    ErrorPtr skipSpaceAndComments() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return fail(pos_, "unterminated comment");
                pos_ = end + 2;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else {
                // Anything else, a lone slash included, is left for the caller to accept or
                // report.
                return nullptr;
            }
        }
        return nullptr;
    }

    ErrorPtr expect(char c) {
        if (auto e = skipSpaceAndComments()) return e;
        if (pos_ == text_.size()) return fail(pos_, std::string("expected '") + c + "' but the text ends");
        if (text_[pos_] != c) return fail(pos_, std::string("expected '") + c + "'");
        ++pos_;
        return nullptr;
    }

    // Reads exactly four hex digits of either case, so "00e9" gives 0xE9. The position moves only
    // on success.
    std::optional<std::uint32_t> hex4() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            char h = text_[pos_ + k];
            v <<= 4;
            if (h >= '0' && h <= '9') {
                v |= static_cast<std::uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                v |= static_cast<std::uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                v |= static_cast<std::uint32_t>(h - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        pos_ += 4;
        return v;
    }

    // Appends the decoded text to `out`, which the caller passes in empty, and leaves the position
    // after the closing quote.
    ErrorPtr quoted(std::string& out, const char* what) {
        if (auto e = skipSpaceAndComments()) return e;
        if (pos_ == text_.size() || text_[pos_] != '"') return fail(pos_, std::string("expected ") + what);
        // The opening quote is remembered because an unterminated string is reported there and not
        // at the end of the text.
        std::size_t start = pos_++;
        while (true) {
            if (pos_ == text_.size()) return fail(start, "unterminated string");
            char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return nullptr;
            }
            // A table never holds NUL, raw or escaped, so what serialize writes reads back.
            if (c == '\0') return fail(pos_, "NUL character");
            if (c != '\\') {
                // The plain run up to the next quote, escape or NUL goes in at once.
                const std::size_t end = endOfPlainRun(text_, pos_ + 1);
                out.append(text_.data() + pos_, end - pos_);
                pos_ = end;
                continue;
            }
            // Errors in an escape point at its backslash, although the position has moved on by
            // then.
            std::size_t escape = pos_;
            if (++pos_ == text_.size()) return fail(start, "unterminated string");
            char e = text_[pos_++];
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'U': {
                    auto unit = hex4();
                    if (!unit) return fail(escape, "\\U needs four hex digits");
                    std::uint32_t cp = *unit;
                    // A low half may only follow a high one, so meeting it first is an error.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(escape, "unpaired low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\U") return fail(escape, "unpaired high surrogate");
                        pos_ += 2;
                        auto low = hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return fail(escape, "unpaired high surrogate");
                        // Joins the two halves of a pair. For \UD83D\UDE00 that is 0x10000 +
                        // 0xF400 + 0x200, or U+1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    if (cp == 0) return fail(escape, "NUL character");
                    appendUTF8(out, cp);
                    break;
                }
                // An unknown escape fails the whole table instead of keeping the character, so \r
                // is refused and a carriage return has to be written \U000D.
                default:
                    return fail(escape, std::string("unknown escape \\") + e);
            }
        }
    }

    std::string_view text_;
    const std::string& source_;
    std::size_t pos_ = 0;
};

// A text table can begin with a quote or a comment but not with "<", so that character after
// optional white space settles the choice. An empty file counts as text.
bool looksLikePropertyList(std::string_view bytes) {
    if (bytes.substr(0, 6) == "bplist") return true;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    auto first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes.substr(first, 1) == "<";
}

// The top level must be a dictionary and its values strings; one value of another type fails the
// whole table.
Result<StringsTable::Entries> readPropertyListTable(const std::string& bytes, const std::string& path) {
    auto parsed = PropertyListSerialization::propertyList(Data(bytes));
    if (!parsed.ok())
        return std::make_shared<const StringsTableError>(path, 0, 0, parsed.error()->localizedDescription());
    const auto* dictionary = parsed.value().asDictionary();
    if (!dictionary) return std::make_shared<const StringsTableError>(path, 0, 0, "the property list is no dictionary");
    StringsTable::Entries entries;
    for (const auto& entry : *dictionary) {
        const auto* text = entry.value.asString();
        if (!text)
            return std::make_shared<const StringsTableError>(path, 0, 0, "the value of " + entry.key + " is no text");
        entries.insert_or_assign(entry.key, *text);
    }
    return entries;
}

}  // namespace

Result<StringsTable::Entries> StringsTable::parse(std::string_view text, const std::string& source) {
    return Parser(text, source).run();
}

Result<StringsTable::Entries> StringsTable::read(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk, which the format check and the error
    // positions rely on.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::make_shared<const StringsTableError>(path, 0, 0, "cannot open the file");
    // Read in blocks, not a character at a time through stream iterators.
    std::string bytes;
    // The last block is usually short, and read reports failure for it, so the loop also goes by
    // the byte count. A file of 20000 bytes arrives as 16384 and then 3616.
    char block[16384];
    while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::make_shared<const StringsTableError>(path, 0, 0, "cannot read the file");
    if (looksLikePropertyList(bytes)) return readPropertyListTable(bytes, path);
    return parse(bytes, path);
}

// Writes one pair per line in the map's own order.
std::string StringsTable::serialize(const Entries& entries) {
    auto quote = [](std::string& out, const std::string& s) {
        static constexpr char digits[] = "0123456789ABCDEF";
        out.push_back('"');
        for (char c : s) {
            // As unsigned values, the bytes of multi-byte UTF-8 characters lie above 0x7F and are
            // copied unchanged; a signed char could make them look like control characters.
            auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out.push_back('\\');
                out.push_back(c);
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else if (u < 0x20 || u == 0x7F) {
                // The two hex digits complete a four-digit escape: a carriage return, 0x0D,
                // becomes \U000D.
                out += "\\U00";
                out.push_back(digits[u >> 4]);
                out.push_back(digits[u & 0xF]);
            } else {
                out.push_back(c);
            }
        }
        out.push_back('"');
    };
    std::string out;
    for (const auto& [key, value] : entries) {
        quote(out, key);
        out += " = ";
        quote(out, value);
        out += ";\n";
    }
    return out;
}

}  // namespace foundation
