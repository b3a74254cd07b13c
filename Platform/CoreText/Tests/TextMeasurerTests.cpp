#include <gtest/gtest.h>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/CoreText/CTFont.hpp"
#include "Platform/CoreText/CTLineBreak.hpp"
#include "Platform/CoreText/TextMeasurer.hpp"

namespace {

using namespace coretext;

std::shared_ptr<const CTFont> openSans(CGFloat size) {
    static bool registered = [] {
        auto result =
            CTFontManagerRegisterFontsForURL(bundledFontURL("OpenSans-Regular.ttf"), CTFontManagerScope::process);
        return result.ok();
    }();
    EXPECT_TRUE(registered);
    return CTFont::create("OpenSans", size);
}

TEST(FontRegistration, NamedFontExistsOnlyOnceRegistered) {
    EXPECT_FALSE(CTFont::create("OpenSans", 16));
    EXPECT_FALSE(CTFont::create("Open Sans", 16));
    std::vector<std::string> lines;
    bool called = false;
    CTFontManagerRegisterFontURLs(
        {bundledFontURL("OpenSans-Regular.ttf"), bundledFontURL("OpenSans-Bold.ttf"), bundledFontURL("Missing.ttf"),
         foundation::URL::fileURLWithPath(std::string(QUELMO_CT_TEST_SOURCE) + "/TextMeasurerTests.cpp"),
         bundledFontURL("OpenSans-Bold.ttf")},
        CTFontManagerScope::process, true, [&](const std::vector<foundation::ErrorPtr>& errors, bool done) {
            called = true;
            EXPECT_TRUE(done);
            for (const auto& e : errors) lines.push_back(std::to_string(e->code()));
            return true;
        });
    EXPECT_TRUE(called);
    EXPECT_EQ(lines, (std::vector<std::string>{"101", "104", "105"}));
    auto regular = CTFont::create("OpenSans", 16);
    ASSERT_TRUE(regular);
    EXPECT_EQ(regular->familyName(), "Open Sans");
    EXPECT_EQ(CTFont::create("Open Sans", 16)->postScriptName(), "OpenSans");
    auto bold = CTFont::create("OpenSans-Bold", 16);
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->face()->bold);
    EXPECT_EQ(registeredFace("Open Sans", true, false), bold->face());
    EXPECT_EQ(registeredFontNames("Open Sans"), (std::vector<std::string>{"OpenSans", "OpenSans-Bold"}));
}

TEST(FontMetrics, OpenSansLinesAreTwentyTwoPointsAtSixteen) {
    auto font = openSans(16);
    ASSERT_TRUE(font);
    // hhea: ascender 2189, descender 600, gap 0 at 2048 units per em.
    EXPECT_NEAR(font->lineHeight(), 2789.0 * 16 / 2048, 1e-9);
    RealTextMeasurer measurer;
    auto one = measurer.layout("Wohnung", font, {});
    EXPECT_EQ(one.lines.size(), 1u);
    EXPECT_EQ(one.fittingSize().height, 22);
    auto two = measurer.layout("Wohnung\nHaus", font, {});
    EXPECT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.fittingSize().height, 44);
    // Advances come from the file: "W" is wider than "i", and widths add up.
    EXPECT_GT(font->width("W"), 2 * font->width("i"));
    EXPECT_DOUBLE_EQ(font->width("Wi"), font->width("W") + font->width("i"));
    EXPECT_NEAR(font->width("a"), 1139.0 * 16 / 2048, 1e-9);
}

TEST(FontMetrics, MissingGlyphsAdvanceWithTheFallbackFace) {
    auto font = openSans(16);
    auto glyphs = font->glyphs("a\u2192");  // Open Sans has no arrows
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].face, font->face());
    EXPECT_EQ(glyphs[1].face, fallbackFace());
    EXPECT_NE(glyphs[1].glyph, 0u);
    EXPECT_GT(glyphs[1].advance, 0);
}

TEST(FontDrawing, TextDrawsInTheFillColourAcrossFacesAndAnswersThePenAfterIt) {
    auto font = openSans(16);
    auto context = coregraphics::CGContext::createBitmap(120, 30);
    context->setFillColor(coregraphics::CGColor{1, 0, 0, 1});
    const std::string text = "Wa\u2192";  // the arrow from the fallback face
    EXPECT_DOUBLE_EQ(CTFontDrawText(*font, *context, text, 10, 20), 10 + font->width(text));
    EXPECT_EQ(context->operations(), (std::vector<std::string>{"showGlyphs", "showGlyphs"})) << "one run per face";
    auto image = context->makeImage();
    int red = 0;
    for (std::size_t y = 0; y < 30; ++y) {
        for (std::size_t x = 0; x < 120; ++x) {
            const auto p = image->pixel(x, y);
            if (p[0] > 200 && p[1] < 60 && p[3] > 200) ++red;
            EXPECT_FALSE(x < 10 && p[3] > 0) << "nothing before the pen";
        }
    }
    EXPECT_GT(red, 40);
}

TEST(LineBreaking, WiderTextBreaksWhereICUAllows) {
    auto font = openSans(16);
    RealTextMeasurer measurer;
    std::string text = "Helle 3.5-Zimmer-Wohnung mit Balkon";
    auto ops = lineBreakOpportunities(text);
    std::vector<std::size_t> offsets;
    for (auto op : ops) offsets.push_back(op.offset);
    // After each space and after the hyphens, never inside "3.5" or "Wohnung".
    EXPECT_EQ(offsets, (std::vector<std::size_t>{6, 10, 17, 25, 29, text.size()}));
    CGFloat limit = font->width("Helle 3.5-Zimmer-") + 1;
    auto layout = measurer.layout(text, font, {limit});
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[0].text, "Helle 3.5-Zimmer-");
    EXPECT_EQ(layout.lines[1].text, "Wohnung mit");
    EXPECT_EQ(layout.lines[2].text, "Balkon");
    EXPECT_LE(layout.size.width, limit);
    EXPECT_EQ(layout.fittingSize().height, std::ceil(3 * font->lineHeight()));
}

TEST(FixedMeasurer, GivesHandComputedWidthsAndTruncates) {
    auto font = openSans(16);
    FixedAdvanceTextMeasurer fixed(10, 20);
    EXPECT_EQ(fixed.width("Zürich", *font), 60);  // six graphemes, the umlaut one
    auto wrapped = fixed.layout("aaa bbb cc", font, {75});
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_EQ(wrapped.lines[0].text, "aaa bbb");
    EXPECT_EQ(wrapped.size, (coregraphics::CGSize{70, 40}));
    // A word wider than the line breaks between graphemes.
    auto split = fixed.layout("abcdefgh", font, {35});
    ASSERT_EQ(split.lines.size(), 3u);
    EXPECT_EQ(split.lines[0].text, "abc");
    EXPECT_EQ(split.lines[2].text, "gh");
    // Two lines allowed, tail truncation: the last line ends in an ellipsis that fits.
    auto cut = fixed.layout("aaa bbb ccc ddd eee", font, {75, 2, CTLineBreakMode::byTruncatingTail});
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_TRUE(cut.lines[1].truncated);
    EXPECT_EQ(cut.lines[1].text, "ccc dd\u2026");
    EXPECT_EQ(cut.lines[1].width, 70);
    EXPECT_EQ(fixed.layout("", font, {}).size, (coregraphics::CGSize{0, 0}));
}

// The first line of each paragraph starts at its own indent and the other lines at the head
// indent; each line wraps within what its indent leaves, and the size spans the indents.
TEST(FixedMeasurer, IndentsEachParagraphsFirstAndOtherLinesWithinTheWidth) {
    auto font = openSans(16);
    FixedAdvanceTextMeasurer fixed(10, 20);
    CTLayoutOptions options{60};
    options.firstLineHeadIndent = 10;
    options.headIndent = 20;
    auto layout = fixed.layout("aa bb cccc\ndd ee ff", font, options);
    std::vector<std::pair<std::string, CGFloat>> lines;
    for (const auto& line : layout.lines) lines.push_back({line.text, line.indent});
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, CGFloat>>{
                         {"aa bb", 10}, {"cccc", 20}, {"dd ee", 10}, {"ff", 20}}));
    EXPECT_EQ(layout.size.width, 60);

    // A truncated last line fits what its indent leaves.
    options.numberOfLines = 2;
    options.lineBreakMode = CTLineBreakMode::byTruncatingTail;
    auto cut = fixed.layout("aa bb cccc dd", font, options);
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_EQ(cut.lines[1].text, "ccc\u2026");
    EXPECT_EQ(cut.lines[1].indent + cut.lines[1].width, 60);

    // Unwrapped text keeps its indent too.
    auto single = fixed.layout("abc", font, {.firstLineHeadIndent = 15, .headIndent = 40});
    EXPECT_EQ(single.size.width, 45);
}

TEST(TableMeasurer, ScalesItsTableByPointSizeAndMixesRuns) {
    TableTextMeasurer table({{"a", 8}, {"b", 4}}, 6, 20);
    auto font16 = openSans(16);
    auto font32 = openSans(32);
    EXPECT_EQ(table.width("abz", *font16), 18);
    EXPECT_EQ(table.width("abz", *font32), 36);
    auto layout = table.layout({{"ab", font16}, {"a", font32}}, {});
    EXPECT_EQ(layout.size, (coregraphics::CGSize{28, 40}));
}

TEST(TextMeasurer, InstalledMeasurerServesTheProcess) {
    auto fixed = std::make_shared<FixedAdvanceTextMeasurer>(5, 10);
    TextMeasurer::install(fixed);
    EXPECT_EQ(TextMeasurer::current(), fixed);
    TextMeasurer::install(nullptr);
    EXPECT_TRUE(dynamic_cast<const RealTextMeasurer*>(TextMeasurer::current().get()));
}

}  // namespace
