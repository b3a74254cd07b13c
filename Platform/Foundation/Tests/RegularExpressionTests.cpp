#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Foundation/RegularExpression.hpp"
#include "Platform/Foundation/Tests/NSRangePrinter.hpp"

using namespace foundation;

namespace {
RegularExpression compiled(const char* pattern, RegularExpression::Options options = RegularExpression::Options::none) {
    auto result = RegularExpression::create(pattern, options);
    EXPECT_TRUE(result.ok()) << pattern;
    return std::move(result).value();
}
}  // namespace

TEST(RegularExpression, FirstMatchCarriesByteAndUtf16Ranges) {
    const std::string text = "Z\u00FCrich \U0001F3E0 8001";
    auto digits = compiled("(\\d{2})(\\d{2})(x)?");
    auto match = digits.firstMatch(text);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->range(), (NSRange{13, 4}));
    EXPECT_EQ(match->utf16Range(), (NSRange{10, 4}));
    EXPECT_EQ(match->group(text, 0), "8001");
    EXPECT_EQ(match->group(text, 2), "01");
    ASSERT_EQ(match->ranges.size(), 4u);
    EXPECT_FALSE(match->ranges[3].has_value()) << "a group that took no part";
    EXPECT_EQ(match->group(text, 3), "");
    EXPECT_EQ(digits.numberOfCaptureGroups(), 3u);

    EXPECT_FALSE(digits.firstMatch("no digits").has_value());
    auto inRange = compiled("\\d").firstMatch("1 2 3", NSRange{1, 3});
    ASSERT_TRUE(inRange);
    EXPECT_EQ(inRange->range(), (NSRange{2, 1}));
    EXPECT_EQ(compiled("\\d").numberOfMatches("1 2 3"), 3u);
}

TEST(RegularExpression, ReplaceAllAndTemplates) {
    EXPECT_EQ(compiled("<[^>]+>").stringByReplacingMatches("a<br/>b<p class=\"x\">c", "\n"), "a\nb\nc");
    EXPECT_EQ(compiled("[^_a-zA-Z0-9]").stringByReplacingMatches("Zürich-HB 8001!", ""), "ZrichHB8001");
    EXPECT_EQ(compiled("(\\w+)@(\\w+)").stringByReplacingMatches("joe@host", "$2 at $1"), "host at joe");
    EXPECT_EQ(compiled("x").stringByReplacingMatches("axb", RegularExpression::escapedTemplate("$1\\")), "a$1\\b");
    EXPECT_EQ(compiled("x").stringByReplacingMatches("axb", "$9"), "axb") << "a missing group leaves the text";
    auto literal = compiled(RegularExpression::escapedPattern("a.b*(c)").c_str());
    EXPECT_TRUE(literal.matchesEntirely("a.b*(c)"));
    EXPECT_FALSE(literal.matchesEntirely("aXbb(c)"));
}

TEST(RegularExpression, FullMatchesAndOptions) {
    auto address = compiled("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}");
    const std::pair<const char*, bool> cases[] = {
        {"anna.muster@example.ch", true}, {"a+b@mail.example.com", true}, {"anna@example.c", false},
        {" anna@example.ch", false},      {"anna@example.ch ", false},    {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(address.matchesEntirely(text), valid) << text;

    auto insensitive = compiled("^zurich$", RegularExpression::Options::caseInsensitive);
    EXPECT_TRUE(insensitive.firstMatch("ZURICH").has_value());
    auto lines = compiled("^b$", RegularExpression::Options::anchorsMatchLines);
    EXPECT_TRUE(lines.firstMatch("a\nb\nc").has_value());
    EXPECT_FALSE(compiled("^b$").firstMatch("a\nb\nc").has_value());
    EXPECT_FALSE(compiled("a.c").firstMatch("a\nc").has_value());
    EXPECT_TRUE(compiled("a.c", RegularExpression::Options::dotMatchesLineSeparators).firstMatch("a\nc").has_value());
    EXPECT_TRUE(compiled("\\p{Punct}").firstMatch("x,y").has_value());
}

TEST(RegularExpression, InvalidPatternIsAnError) {
    for (const char* bad : {"(unclosed", "[a-", "*x", "a{2,1}"}) {
        auto result = RegularExpression::create(bad);
        ASSERT_FALSE(result.ok()) << bad;
        EXPECT_EQ(result.error()->domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(result.error()->code(), 2048);
    }
}

TEST(RegularExpression, OneCompiledExpressionServesEightThreads) {
    const auto expression = compiled("(\\d+)-(\\d+)");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                std::string text = "id " + std::to_string(t) + "-" + std::to_string(i);
                auto match = expression.firstMatch(text);
                if (!match || match->group(text, 2) != std::to_string(i)) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
