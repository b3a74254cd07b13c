#pragma once
// Styled text: a UTF-8 text whose pieces carry attributes (a colour, a font…)
// by attribute name. The text keeps its pieces in the order they were
// appended, each with its own attributes; a piece without attributes is plain.
// Attribute values are held as std::any, so each framework stores its own
// types (UIKit's colours under NSForegroundColorAttributeName, say).
//
// NSAttributedString is an immutable value; NSMutableAttributedString adds
// appending. Lengths and indexes are in UTF-16 code units, as the platform counts.

#include <any>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/Text.hpp"

namespace foundation {

using NSAttributedStringAttributes = std::map<std::string, std::any, std::less<>>;

class NSAttributedString {
public:
    /// One piece of the text and the attributes it carries.
    struct Run {
        std::string text;
        NSAttributedStringAttributes attributes;
    };

    NSAttributedString() = default;
    explicit NSAttributedString(std::string string, NSAttributedStringAttributes attributes = {});

    /// The whole text, without attributes.
    const std::string& string() const { return string_; }
    /// The length in UTF-16 code units.
    std::size_t length() const;
    /// The pieces in order; empty pieces are not kept.
    const std::vector<Run>& runs() const { return runs_; }
    /// The attributes at a UTF-16 index; empty beyond the end. `effectiveRange`,
    /// when given, receives the UTF-16 range of the piece holding them.
    const NSAttributedStringAttributes& attributesAtIndex(std::size_t index, NSRange* effectiveRange = nullptr) const;
    /// One attribute at a UTF-16 index; null when absent.
    const std::any* attributeAtIndex(std::string_view name, std::size_t index, NSRange* effectiveRange = nullptr) const;
    /// Calls `block` for each piece of `range` (UTF-16) with the attribute's value
    /// there (null where absent) and the piece's range, until it sets stop.
    void enumerateAttribute(std::string_view name, NSRange range,
                            const std::function<void(const std::any* value, NSRange range, bool& stop)>& block) const;
    /// The text of a UTF-16 range with its attributes (clamped to the text).
    NSAttributedString attributedSubstringFromRange(NSRange range) const;

protected:
    void append(const NSAttributedString& other);
    /// Makes the byte offset a piece boundary; answers the index of the piece starting there.
    std::size_t splitAt(std::size_t byteOffset);
    /// Byte offsets of a UTF-16 range, clamped to the text.
    std::pair<std::size_t, std::size_t> byteRange(NSRange range) const;
    void editAttributes(NSRange range, const std::function<void(NSAttributedStringAttributes&)>& edit);
    void replaceCharacters(NSRange range, const std::string& text);

private:
    std::string string_;
    std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;

    void appendAttributedString(const NSAttributedString& other) { append(other); }
    void addAttribute(const std::string& name, std::any value, NSRange range);
    void addAttributes(const NSAttributedStringAttributes& attributes, NSRange range);
    void setAttributes(const NSAttributedStringAttributes& attributes, NSRange range);
    void removeAttribute(std::string_view name, NSRange range);
    /// Replaces the UTF-16 range with `text`, which takes the attributes of the
    /// first replaced character (or of the one before an insertion).
    void replaceCharactersInRange(NSRange range, const std::string& text) { replaceCharacters(range, text); }
};

}  // namespace foundation
