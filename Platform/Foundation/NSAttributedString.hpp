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
#include <map>
#include <string>
#include <vector>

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
    /// The attributes at a UTF-16 index; empty beyond the end.
    const NSAttributedStringAttributes& attributesAtIndex(std::size_t index) const;

protected:
    void append(const NSAttributedString& other);

private:
    std::string string_;
    std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;

    void appendAttributedString(const NSAttributedString& other) { append(other); }
};

}  // namespace foundation
