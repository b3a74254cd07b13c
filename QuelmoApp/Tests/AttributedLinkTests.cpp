// Marking a keyword of a styled text as a link.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "QuelmoApp/Classes/Core/Text/NSMutableAttributedString+Link.hpp"

namespace {

using foundation::NSMutableAttributedString;

// The text of the pieces that carry a link, with the link's address.
std::vector<std::pair<std::string, std::string>> linkedPieces(const foundation::NSAttributedString& text) {
    std::vector<std::pair<std::string, std::string>> pieces;
    for (const auto& run : text.runs()) {
        auto found = run.attributes.find(uikit::NSLinkAttributeName);
        if (found == run.attributes.end()) continue;
        pieces.emplace_back(run.text, std::any_cast<foundation::URL>(found->second).absoluteString());
    }
    return pieces;
}

TEST(MarkSubstringAsLink, OnlyTheFirstOccurrenceOfAPresentKeywordBecomesALinkToAValidAddress) {
    using Pieces = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        std::string keyword;
        std::string url;
        bool marked;
        Pieces pieces;
    };
    const std::string text = "Münster: lesen Sie die Datenschutzerklärung, die Datenschutzerklärung gilt.";
    const std::vector<Case> cases{
        {"the first of two occurrences", "Datenschutzerklärung", "https://quelmo.example/privacy", true,
         {{"Datenschutzerklärung", "https://quelmo.example/privacy"}}},
        {"an empty keyword", "", "https://quelmo.example/privacy", false, {}},
        {"an absent keyword", "Impressum", "https://quelmo.example/privacy", false, {}},
        {"an address that is no URL", "Datenschutzerklärung", "not an address", false, {}},
        {"an empty address", "Datenschutzerklärung", "", false, {}},
    };
    const auto font = uikit::UIFont::systemFontOfSize(15);
    const auto blue = uikit::UIColor::colorWithRed(0, 0.3, 0.8, 1);
    for (const auto& c : cases) {
        NSMutableAttributedString styled(text);
        EXPECT_EQ(quelmoapp::markSubstringAsLink(styled, c.keyword, c.url, blue, font), c.marked) << c.what;
        EXPECT_EQ(styled.string(), text) << c.what;
        EXPECT_EQ(linkedPieces(styled), c.pieces) << c.what;
    }
}

TEST(MarkSubstringAsLink, LinkColourAndFontWinOverTheExtras) {
    NSMutableAttributedString styled("Siehe Datenschutz.");
    const auto font = uikit::UIFont::systemFontOfSize(15);
    const auto other = uikit::UIFont::boldSystemFontOfSize(30);
    const auto blue = uikit::UIColor::colorWithRed(0, 0.3, 0.8, 1);
    ASSERT_TRUE(quelmoapp::markSubstringAsLink(
        styled, "Datenschutz", "http://127.0.0.1:8080/web/privacy/policy", blue, font,
        {{std::string(uikit::NSFontAttributeName), other},
         {std::string(uikit::NSUnderlineStyleAttributeName), static_cast<long>(uikit::NSUnderlineStyleSingle)}}));
    foundation::NSRange range;
    const auto& attributes = styled.attributesAtIndex(6, &range);
    EXPECT_EQ(range, (foundation::NSRange{6, 11}));
    EXPECT_EQ(std::any_cast<uikit::UIFontPtr>(attributes.at(std::string(uikit::NSFontAttributeName))), font);
    EXPECT_EQ(std::any_cast<long>(attributes.at(std::string(uikit::NSUnderlineStyleAttributeName))),
              uikit::NSUnderlineStyleSingle);
    EXPECT_TRUE(styled.attributesAtIndex(0).empty()) << "the rest of the text stays plain";
}

}  // namespace
