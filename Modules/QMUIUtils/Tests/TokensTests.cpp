/*
 * Checks the colour tokens against the assets of the resource bundle and the font tokens against
 * the registered faces and their styles. Two tables pair a name suffix with the function that
 * returns the colour; the colour tests walk them and build asset and method names from the suffix.
 * Further colour tests cover dark variants and text contrast. The font tests share one
 * Font::quelmo() object and the process's font registrations, and the two that expect no output
 * and an exact number of names must start with no brand font registered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/Bundle+ModuleInternal.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+QuelmoInternal.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Color+Quelmo.hpp"
#include "Modules/QMUIUtils/Sources/QMUIUtils/Tokens/Font+Quelmo.hpp"
#include "Platform/CoreText/CTFontManager.hpp"
#include "TestSupport/Harness.hpp"

namespace qmuiutils {
namespace {

using UIColorToken = uikit::UIColor (*)();
using ColorToken = AssetColor (*)();

// Built on the first call and never deleted, so the table stays valid until the process ends,
// whatever else is destroyed at exit. The order of the entries matters: they are compared by index
// with uiColorTokenSuffixes.
const std::vector<std::pair<std::string, UIColorToken>>& uiColorTokens() {
    static const auto* tokens = new std::vector<std::pair<std::string, UIColorToken>>{
        {"Blue0", quelmoBlue0},         {"Blue20", quelmoBlue20},
        {"Blue50", quelmoBlue50},       {"Blue60", quelmoBlue60},
        {"Blue70", quelmoBlue70},       {"Blue90", quelmoBlue90},
        {"Grey0", quelmoGrey0},         {"Grey20", quelmoGrey20},
        {"Grey40", quelmoGrey40},       {"Grey60", quelmoGrey60},
        {"Grey90", quelmoGrey90},       {"White", quelmoWhite},
        {"WhiteCTA", quelmoWhiteCTA},   {"WhiteCard", quelmoWhiteCard},
        {"Magenta50", quelmoMagenta50}, {"Magenta50CTA", quelmoMagenta50CTA},
        {"Magenta90", quelmoMagenta90}, {"Orange0", quelmoOrange0},
        {"Orange60", quelmoOrange60},   {"Orange90", quelmoOrange90},
        {"Green0", quelmoGreen0},       {"Green60", quelmoGreen60},
        {"Green90", quelmoGreen90}};
    return *tokens;
}

// Has the same suffixes as the table above plus Grey10. Here the order is free, as only the size
// is compared with colorTokenSuffixes.
const std::vector<std::pair<std::string, ColorToken>>& colorTokens() {
    static const auto* tokens =
        new std::vector<std::pair<std::string, ColorToken>>{{"Blue0", Color::quelmoBlue0},
                                                            {"Blue20", Color::quelmoBlue20},
                                                            {"Blue50", Color::quelmoBlue50},
                                                            {"Blue60", Color::quelmoBlue60},
                                                            {"Blue70", Color::quelmoBlue70},
                                                            {"Blue90", Color::quelmoBlue90},
                                                            {"Grey0", Color::quelmoGrey0},
                                                            {"Grey10", Color::quelmoGrey10},
                                                            {"Grey20", Color::quelmoGrey20},
                                                            {"Grey40", Color::quelmoGrey40},
                                                            {"Grey60", Color::quelmoGrey60},
                                                            {"Grey90", Color::quelmoGrey90},
                                                            {"White", Color::quelmoWhite},
                                                            {"WhiteCTA", Color::quelmoWhiteCTA},
                                                            {"WhiteCard", Color::quelmoWhiteCard},
                                                            {"Magenta50", Color::quelmoMagenta50},
                                                            {"Magenta50CTA", Color::quelmoMagenta50CTA},
                                                            {"Magenta90", Color::quelmoMagenta90},
                                                            {"Orange0", Color::quelmoOrange0},
                                                            {"Orange60", Color::quelmoOrange60},
                                                            {"Orange90", Color::quelmoOrange90},
                                                            {"Green0", Color::quelmoGreen0},
                                                            {"Green60", Color::quelmoGreen60},
                                                            {"Green90", Color::quelmoGreen90}};
    return *tokens;
}

TEST(ColorTokens, EveryUIKitTokenReadsItsAssetFromTheResourceBundle) {
    auto bundle = Bundle::moduleBundle();
    // Compares the last path component only, since the folder that holds the bundle depends on the
    // build.
    EXPECT_EQ(std::filesystem::path(bundle->bundlePath()).filename(), "QMUIUtils_QMUIUtils.bundle");
    // Has to stop the test on a difference: the loop uses one index for both lists and would read
    // past the end of a shorter uiColorTokenSuffixes.
    ASSERT_EQ(uiColorTokens().size(), uiColorTokenSuffixes.size());
    for (std::size_t i = 0; i < uiColorTokens().size(); ++i) {
        const auto& [suffix, token] = uiColorTokens()[i];
        // Comparing by position finds a suffix that was left out, renamed or moved, which equal
        // sizes alone would not show.
        EXPECT_EQ(uiColorTokenSuffixes[i], suffix);
        // The suffix "Blue0" gives the asset name "QuelmoBlue0" and, further down, the method name
        // "quelmoBlue0" with a small q.
        auto asset = uikit::UIColor::named("Quelmo" + suffix, bundle);
        // An absent asset ends the test here, before the result is dereferenced.
        ASSERT_TRUE(asset) << suffix;
        EXPECT_EQ(token(), *asset) << suffix;
        // The same colour answers the class method of the token's name.
        EXPECT_EQ(uiColorClassMethod("quelmo" + suffix), *asset) << suffix;
    }
}

TEST(ColorTokens, EveryDeclarativeTokenNamesAnAssetOfTheCatalogue) {
    auto bundle = Bundle::moduleBundle();
    // A token added to only one of the two lists shows up as a difference in size.
    ASSERT_EQ(colorTokens().size(), colorTokenSuffixes.size());
    for (const auto& [suffix, token] : colorTokens()) {
        auto color = token();
        // The name and the bundle are checked apart from the resolved colour, so a failure shows
        // whether the token points to the wrong asset or resolves it wrongly.
        EXPECT_EQ(color.name(), "Quelmo" + suffix);
        EXPECT_EQ(color.bundle(), bundle);
        auto asset = uikit::UIColor::named(color.name(), bundle);
        ASSERT_TRUE(asset) << suffix;
        EXPECT_EQ(color.resolved(), *asset);
    }
}

TEST(ColorTokens, GreyTenExistsForDeclarativeViewsOnly) {
    EXPECT_EQ(Color::quelmoGrey10().name(), "QuelmoGrey10");
    // Three ways to get no colour: Grey10 is a declarative token without a UIKit one, Purple50 is
    // a token in neither table, and "Blue60" is a real suffix without the "quelmo" prefix.
    EXPECT_FALSE(uiColorClassMethod("quelmoGrey10"));
    EXPECT_FALSE(uiColorClassMethod("quelmoPurple50"));
    EXPECT_FALSE(uiColorClassMethod("Blue60"));
    // One suffix, one asset, in both worlds.
    EXPECT_EQ(quelmoMagenta50CTA(), Color::quelmoMagenta50CTA().resolved());
}

TEST(ColorTokens, TheCatalogueGivesDarkVariantsWhereTheAppearanceChangesThem) {
    uikit::UITraitCollection dark;
    dark.userInterfaceStyle = uikit::UIUserInterfaceStyle::dark;
    EXPECT_TRUE(quelmoGrey90().isDynamic());
    // Looks at the resolved colours themselves, dark against a default trait collection, so a dark
    // variant equal to the default one would fail.
    EXPECT_NE(quelmoGrey90().resolvedColor(dark), quelmoGrey90().resolvedColor({}));
    // Text on call-to-action buttons keeps its colour in both appearances.
    EXPECT_FALSE(quelmoWhiteCTA().isDynamic());
}

// The WCAG relative luminance, from 0 for black to 1 for white. Channels run from 0 to 1 and are
// made linear first, so a channel of 0.5 counts as about 0.214; the three weights add up to 1.
// Alpha is not taken into account.
double tokenRelativeLuminance(const uikit::UIColor& color) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

// The lighter colour is put on top, so the order of the arguments does not matter. The result runs
// from 1 for equal luminances to 1.05 / 0.05 = 21 for black and white; adding 0.05 also keeps the
// divisor above zero.
double tokenContrast(const uikit::UIColor& a, const uikit::UIColor& b) {
    const double la = tokenRelativeLuminance(a), lb = tokenRelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ColorTokens, TextTokensReadAtFourAndAHalfToOneOnTheBackgroundsTheyAreShownOn) {
    // The pairings the screens draw: secondary and primary text on the plain, grey and card backgrounds
    // (the grey one behind section headers and greyed rows), links on white, text on the success banner.
    struct Pair {
        const char* text;
        UIColorToken foreground;
        const char* background;
        UIColorToken behind;
    };
    // The names stand beside the functions only to make a failure readable; a new pairing on
    // screen needs a row here to be checked.
    const Pair pairs[] = {
        {"Grey60", quelmoGrey60, "Grey0", quelmoGrey0},         {"Grey60", quelmoGrey60, "White", quelmoWhite},
        {"Grey60", quelmoGrey60, "WhiteCard", quelmoWhiteCard}, {"Grey90", quelmoGrey90, "Grey0", quelmoGrey0},
        {"Grey90", quelmoGrey90, "White", quelmoWhite},         {"Blue60", quelmoBlue60, "White", quelmoWhite},
        {"Blue60", quelmoBlue60, "Grey0", quelmoGrey0},         {"Green90", quelmoGreen90, "Green0", quelmoGreen0},
    };
    uikit::UITraitCollection light, dark;
    light.userInterfaceStyle = uikit::UIUserInterfaceStyle::light;
    dark.userInterfaceStyle = uikit::UIUserInterfaceStyle::dark;
    for (const auto& pair : pairs) {
        // Both colours of a pair are resolved with the same traits, because text and background
        // change together when the appearance does.
        for (const auto* traits : {&light, &dark}) {
            const double ratio =
                tokenContrast(pair.foreground().resolvedColor(*traits), pair.behind().resolvedColor(*traits));
            // 4.5 is the WCAG AA minimum for text of normal size, and exactly 4.5 passes. On pure
            // white it allows a text luminance of about 0.183 at most, as 1.05 / 0.233 is about
            // 4.5.
            EXPECT_GE(ratio, 4.5) << pair.text << " on " << pair.background << (traits == &dark ? " (dark)" : "");
        }
    }
}

TEST(ColorTokensDeathTest, AMissingUIKitAssetStopsTheProgram) {
    // This style runs the test binary again for the child process instead of continuing from a
    // plain fork, which is the more reliable way when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The lookup puts "Quelmo" in front of the suffix, so the message on the error stream names
    // QuelmoPurple50. A failed lookup ends the process rather than giving back a substitute
    // colour.
    EXPECT_DEATH(quelmoColorAsset("Purple50"), "no asset named QuelmoPurple50");
}

// ---- fonts ----

bool quelmoFaceRegistered(std::string_view weight) {
    // The weight is turned into a string first because a literal and a string_view cannot be
    // joined with +. "Bold" asks for "OpenSans-Bold".
    return coretext::registeredFace("OpenSans-" + std::string(weight)) != nullptr;
}

TEST(FontTokens, ConcurrentFirstReadsRegisterTheFourFilesOnce) {
    // Capturing begins before the threads start, since either of them may do the registration and
    // print.
    testing::internal::CaptureStdout();
    // Each thread writes only its own slot, and the slots are read after both joins, so no lock is
    // needed.
    Font::QuelmoFonts* seen[2] = {nullptr, nullptr};
    std::thread first([&] { seen[0] = &Font::quelmo(); });
    std::thread second([&] { seen[1] = &Font::quelmo(); });
    first.join();
    second.join();
    EXPECT_EQ(&Font::quelmo(), seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    // A second registration would report every file as registered already.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(coretext::registeredFontNames("Open Sans").size(), 4u);
    // Regular is not looked up by name here; the count of four above covers it.
    for (auto weight : {"Bold", "Light", "Semibold"}) EXPECT_TRUE(quelmoFaceRegistered(weight)) << weight;
}

TEST(FontTokens, AMissingFontFileIsSkippedSilently) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(quelmo::test::testHome()) / "Partial.bundle";
    fs::create_directories(folder);
    auto shipped = Bundle::moduleBundle();
    // Light is left out on purpose: it is the missing file.
    for (auto weight : {"Bold", "Regular", "Semibold"}) {
        auto name = "OpenSans-" + std::string(weight);
        fs::copy_file(*shipped->pathForResource(name, "ttf"), folder / (name + ".ttf"));
    }
    testing::internal::CaptureStdout();
    // Called directly because it takes the bundle to read from, which here is the partial folder.
    registerQuelmoFonts(*foundation::Bundle::create(folder.string()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(quelmoFaceRegistered("Bold"));
    EXPECT_TRUE(quelmoFaceRegistered("Semibold"));
    // Holds only if nothing registered the shipped Light face earlier in this process.
    EXPECT_FALSE(quelmoFaceRegistered("Light"));
    EXPECT_EQ(coretext::registeredFontNames("Open Sans").size(), 3u);
}

TEST(FontTokens, ARegistrationErrorPrintsOneLine) {
    auto shipped = Bundle::moduleBundle();
    // The first call stays outside the capture. After it the faces are registered in any case, so
    // the second call is sure to meet files that are registered already.
    registerQuelmoFonts(*shipped);
    testing::internal::CaptureStdout();
    registerQuelmoFonts(*shipped);
    auto printed = testing::internal::GetCapturedStdout();
    // Only the start of the line is fixed; what follows the bracket is left open.
    EXPECT_TRUE(printed.starts_with("Error: Failed to register fonts: [")) << printed;
    // One newline in total, so the failures of the separate files are gathered into one line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

TEST(FontTokens, TheStylesHaveTheBrandSizesWeightsAndSystemStyles) {
    using Getter = const uikit::UIFontPtr& (Font::QuelmoFonts::*)();
    struct Row {
        const char* name;
        Getter getter;
        uikit::CGFloat size;
        bool bold;
        uikit::UIFontTextStyle style;
    };
    using S = uikit::UIFontTextStyle;
    // The sizes do not follow the order of the system styles: caption is 18 and bold, larger than
    // body at 16, and callout at 20 equals title2. Each row therefore states its size, weight and
    // style in full.
    const Row rows[] = {
        {"largeTitle", &Font::QuelmoFonts::largeTitle, 32, true, S::largeTitle},
        {"title", &Font::QuelmoFonts::title, 24, true, S::title1},
        {"title2", &Font::QuelmoFonts::title2, 20, true, S::title2},
        {"title3", &Font::QuelmoFonts::title3, 16, true, S::title3},
        {"headline", &Font::QuelmoFonts::headline, 14, true, S::headline},
        {"body", &Font::QuelmoFonts::body, 16, false, S::body},
        {"callout", &Font::QuelmoFonts::callout, 20, false, S::callout},
        {"subheadline", &Font::QuelmoFonts::subheadline, 14, false, S::subheadline},
        {"footnote", &Font::QuelmoFonts::footnote, 12, false, S::footnote},
        {"caption", &Font::QuelmoFonts::caption, 18, true, S::caption1},
    };
    auto& fonts = Font::quelmo();
    for (const auto& row : rows) {
        // Calls the row's getter through a member pointer on the shared fonts object.
        const auto& font = (fonts.*row.getter)();
        // Ends the test on a null font, which the following lines would dereference.
        ASSERT_TRUE(font) << row.name;
        EXPECT_EQ(font->familyName(), "Open Sans") << row.name;
        EXPECT_EQ(font->pointSize(), row.size) << row.name;
        EXPECT_EQ(font->isBold(), row.bold) << row.name;
        // The exact face is pinned for bold styles only; for the others isBold() being false is
        // enough.
        if (row.bold) {
            EXPECT_EQ(font->fontName(), "OpenSans-Bold") << row.name;
        }
        EXPECT_EQ(font->textStyleAttribute(), std::string(uikit::UIFontTextStyleRawValue(row.style))) << row.name;
    }
}

TEST(FontTokens, AStyleIsMadeOnceAndAnAssignedFontReplacesIt) {
    auto& fonts = Font::quelmo();
    // auto copies the pointer out of the returned reference. Holding the reference would compare
    // the stored font with itself and prove nothing.
    auto first = fonts.caption();
    EXPECT_EQ(fonts.caption(), first);
    auto replacement = uikit::UIFont::systemFontOfSize(9);
    // The assignment goes into the shared object, so later readers of caption() get this font too.
    fonts.setCaption(replacement);
    EXPECT_EQ(fonts.caption(), replacement);
    // The second read shows that the first one did not build the brand font again over the
    // assigned one.
    EXPECT_EQ(fonts.caption(), replacement);
}

}  // namespace
}  // namespace qmuiutils
