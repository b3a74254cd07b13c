/*
 * Checks that attributes stay with their characters while a text is appended to, edited and cut.
 * The text is given and returned as UTF-8, but indexes, lengths and ranges count UTF-16 units, so
 * an emoji takes two places. Two helpers turn the attribute at an index into a short text, with
 * "-" for none, which lets the tests compare positions directly.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"

using foundation::NSAttributedString;
using foundation::NSMutableAttributedString;

namespace {

// The attribute must hold a std::string, or any_cast throws. That is why the tests wrap each
// literal in std::string.
std::string tagAt(const NSAttributedString& text, std::size_t index) {
    const auto& attributes = text.attributesAtIndex(index);
    auto it = attributes.find("tag");
    if (it == attributes.end()) return "-";
    return std::any_cast<std::string>(it->second);
}

}  // namespace

TEST(NSAttributedString, AppendedPiecesKeepTheirOwnAttributesAtUtf16Indexes) {
    NSMutableAttributedString text;
    text.appendAttributedString(NSAttributedString("ä€", {{"tag", std::string("a")}}));
    text.appendAttributedString(NSAttributedString(""));  // an empty piece leaves no trace
    text.appendAttributedString(NSAttributedString("😀", {{"tag", std::string("b")}}));
    text.appendAttributedString(NSAttributedString("x"));

    EXPECT_EQ(text.string(), "ä€😀x");
    EXPECT_EQ(text.length(), 5u) << "two BMP characters, a surrogate pair and one more";
    // Four pieces were appended, but the empty one adds no run.
    ASSERT_EQ(text.runs().size(), 3u);
    EXPECT_EQ(tagAt(text, 0), "a");
    EXPECT_EQ(tagAt(text, 1), "a");
    EXPECT_EQ(tagAt(text, 2), "b");
    EXPECT_EQ(tagAt(text, 3), "b");
    EXPECT_EQ(tagAt(text, 4), "-") << "a plain piece has no attributes";
    EXPECT_EQ(tagAt(text, 5), "-") << "beyond the end";
}

TEST(NSAttributedString, AppendingATextToItselfDoublesIt) {
    NSMutableAttributedString text("ab", {{"tag", std::string("a")}});
    // The argument is the object being changed, so its contents must not be lost while the text
    // grows.
    text.appendAttributedString(text);
    EXPECT_EQ(text.string(), "abab");
    // Neighbouring runs with equal attributes are not merged.
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(tagAt(text, 3), "a");
}

namespace {

std::string valueAt(const foundation::NSAttributedString& text, std::size_t index) {
    const auto* value = text.attributeAtIndex("k", index);
    return value ? std::any_cast<std::string>(*value) : "-";
}

TEST(NSAttributedStringRanges, AttributesFollowUTF16RangesAcrossAstralCharacters) {
    // "a😀b": a is 1 unit, the emoji 2, b 1.
    foundation::NSMutableAttributedString text;
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one
    // of them.
    text.appendAttributedString(
        foundation::NSAttributedString("a\xF0\x9F\x98\x80"
                                       "b"));
    // A range is a start and a length, so this covers units 1 and 2, both halves of the emoji.
    text.addAttribute("k", std::string("x"), {1, 2});
    EXPECT_EQ(valueAt(text, 0), "-");
    EXPECT_EQ(valueAt(text, 1), "x");
    EXPECT_EQ(valueAt(text, 2), "x");
    EXPECT_EQ(valueAt(text, 3), "-");
    foundation::NSRange effective;
    text.attributeAtIndex("k", 2, &effective);
    EXPECT_EQ(effective, (foundation::NSRange{1, 2}));

    std::vector<std::pair<std::string, foundation::NSRange>> seen;
    // Stretches without the attribute are visited too, with a null pointer: unit 0, units 1 to 2,
    // then unit 3.
    text.enumerateAttribute("k", {0, text.length()}, [&](const std::any* v, foundation::NSRange r, bool&) {
        seen.emplace_back(v ? std::any_cast<std::string>(*v) : "-", r);
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], (std::pair<std::string, foundation::NSRange>{"x", {1, 2}}));

    // A replacement takes the attributes of the first replaced character.
    text.replaceCharactersInRange({1, 2}, "cd");
    EXPECT_EQ(text.string(), "acdb");
    EXPECT_EQ(valueAt(text, 2), "x");
    EXPECT_EQ(valueAt(text, 3), "-");
    text.removeAttribute("k", {0, 4});
    EXPECT_EQ(valueAt(text, 1), "-");
    text.setAttributes({{"k", std::string("y")}}, {3, 10});  // clamped to the end
    EXPECT_EQ(valueAt(text, 3), "y");
    EXPECT_EQ(text.attributedSubstringFromRange({2, 2}).string(), "db");
    // Indexes start again in the substring: its unit 1 is unit 3 of the text.
    EXPECT_EQ(valueAt(text.attributedSubstringFromRange({2, 2}), 1), "y");
}

}  // namespace
