#include <gtest/gtest.h>

#include <any>
#include <string>

#include "Platform/Foundation/NSAttributedString.hpp"

using foundation::NSAttributedString;
using foundation::NSMutableAttributedString;

namespace {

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
    text.appendAttributedString(text);
    EXPECT_EQ(text.string(), "abab");
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(tagAt(text, 3), "a");
}
