// Reference screenshots: three catalogue screens drawn on the phone, light, in
// English, compared with the PNGs under tools/screens/Tests/References/ within
// a tolerance; and the application's own screenshot through the terminal host
// compared, within the same tolerance, with the catalogue's drawing of the
// same screen, so the catalogue shows what a person gets. On a difference the drawing and a difference image are written
// to <build>/screens-references/ (the folder is named in the failure).
//
// Re-recording (after looking at the drawings): `scripts/screens
// --record-references`, which runs these tests with QUELMO_RECORD_REFERENCES=1
// so that each writes its drawing over its reference instead of comparing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Platform/CoreGraphics/CGImage.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "TestSupport/ChildProcess.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "tools/screens/ScreenCatalogue.hpp"

namespace {

namespace fs = std::filesystem;
using quelmoscreens::ScreenAppearance;
using quelmoscreens::ScreenDevice;
using quelmoscreens::ScreenVariant;

/// A pixel differs when one of its channels differs by more than this (of 255).
constexpr int channelTolerance = 16;
/// A drawing matches when at most this fraction of its pixels differ.
constexpr double differingPixelFraction = 0.001;

bool recording() {
    const char* value = std::getenv("QUELMO_RECORD_REFERENCES");
    return value && *value && std::string(value) != "0";
}

fs::path referencePath(const std::string& name) {
    return fs::path(quelmo::test::sourcePath("tools/screens/Tests/References")) / (name + ".png");
}

fs::path differencesFolder() { return fs::path(quelmo::test::binaryDirectory()).parent_path() / "screens-references"; }

struct Comparison {
    std::size_t differing = 0;
    std::size_t total = 0;
    /// The differing pixels in red over a faded copy of the reference.
    std::vector<std::uint8_t> differenceRGBA;
};

/// Compares the images' top `rows` rows (all of them when 0); both are as wide and at least as high.
Comparison compare(const coregraphics::CGImage& actual, const coregraphics::CGImage& reference,
                   std::size_t rows = 0) {
    Comparison result;
    result.total = actual.width() * (rows ? rows : actual.height());
    const auto& a = actual.rgba();
    const auto& r = reference.rgba();
    result.differenceRGBA.resize(a.size());
    for (std::size_t pixel = 0; pixel < result.total; ++pixel) {
        const std::size_t at = pixel * 4;
        int largest = 0;
        for (std::size_t channel = 0; channel < 4; ++channel)
            largest = std::max(largest, std::abs(int(a[at + channel]) - int(r[at + channel])));
        auto* out = &result.differenceRGBA[at];
        if (largest > channelTolerance) {
            ++result.differing;
            out[0] = 255;
            out[1] = 0;
            out[2] = 0;
        } else {
            const int grey = (int(r[at]) + int(r[at + 1]) + int(r[at + 2])) / 3;
            out[0] = out[1] = out[2] = static_cast<std::uint8_t>(192 + grey / 4);
        }
        out[3] = 255;
    }
    return result;
}

class ReferenceScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        quelmoscreens::prepareScreenProcess(variant,
                                            {.mainBundlePath = quelmo::test::binaryDirectory() + "/QuelmoApp.resources",
                                             .homePath = "",
                                             .installManualClock = false});
    }

    /// Draws the catalogue entry and compares it with its reference (or records it).
    void expectMatchesReference(const std::string& screen, const std::string& state) {
        const auto catalogue = quelmoscreens::makeScreenCatalogue();
        const auto* entry = catalogue.find(screen, state);
        ASSERT_TRUE(entry) << "the catalogue has no entry " << screen << "/" << state;
        auto result = quelmoscreens::runScreenEntry(*entry, variant);
        for (const auto& failure : result.failures) ADD_FAILURE() << screen << "/" << state << ": " << failure;
        ASSERT_TRUE(result.image);
        const std::string name = screen + "-" + state;
        const auto reference = referencePath(name);
        auto png = coregraphics::pngData(*result.image);
        if (recording()) {
            ASSERT_TRUE(png.writeToFile(reference.string(), true).ok()) << "cannot write " << reference;
            std::cout << "recorded " << reference.string() << "\n";
            return;
        }
        auto recorded = uikit::UIImage::imageWithContentsOfFile(reference.string());
        auto recordedImage = recorded ? recorded->cgImage() : nullptr;
        std::error_code error;
        const auto folder = differencesFolder();
        fs::create_directories(folder, error);
        const auto actualPath = folder / (name + "-actual.png");
        const auto differencePath = folder / (name + "-difference.png");
        fs::remove(actualPath, error);
        fs::remove(differencePath, error);
        if (!recordedImage) {
            (void)png.writeToFile(actualPath.string(), true);
            FAIL() << "no reference " << reference << "; the drawing is " << actualPath
                   << " (scripts/screens --record-references records them)";
        }
        if (recordedImage->width() != result.image->width() || recordedImage->height() != result.image->height()) {
            (void)png.writeToFile(actualPath.string(), true);
            FAIL() << name << " is " << result.image->width() << " × " << result.image->height()
                   << " pixels, its reference " << recordedImage->width() << " × " << recordedImage->height()
                   << "; the drawing is " << actualPath;
        }
        auto comparison = compare(*result.image, *recordedImage);
        const double fraction = double(comparison.differing) / double(comparison.total);
        if (fraction > differingPixelFraction) {
            (void)png.writeToFile(actualPath.string(), true);
            (void)coregraphics::pngData(result.image->width(), result.image->height(), comparison.differenceRGBA)
                .writeToFile(differencePath.string(), true);
            ADD_FAILURE() << name << ": " << comparison.differing << " of " << comparison.total
                          << " pixels differ by more than " << channelTolerance << " (at most "
                          << differingPixelFraction * 100 << " % may); the drawing is " << actualPath
                          << ", the difference " << differencePath
                          << " (scripts/screens --record-references records new references)";
        }
    }

    const ScreenVariant variant{.device = ScreenDevice::phone, .appearance = ScreenAppearance::light, .language = "en"};
    std::shared_ptr<quelmo::test::ListingService> service;
};

/// The fraction of the top `rows` rows (all when 0) in which the two drawings differ, or why they cannot be compared.
std::string differenceBetween(const coregraphics::CGImage& a, const coregraphics::CGImage& b, std::size_t rows,
                              double& fraction) {
    if (a.width() != b.width() || a.height() != b.height())
        return std::to_string(a.width()) + " × " + std::to_string(a.height()) + " against " +
               std::to_string(b.width()) + " × " + std::to_string(b.height());
    auto comparison = compare(a, b, rows);
    fraction = double(comparison.differing) / double(comparison.total);
    return {};
}

TEST_F(ReferenceScreenshotTest, TheHostsInsertionTabLooksAsTheCatalogueDrawsIt) {
    // The application as scripts/run starts it, on its insertion tab.
    const auto home = fs::path(quelmo::test::testHome()) / "host";
    fs::create_directories(home);
    const auto shot = (home / "insert.png").string();
    const auto script = (home / "insert.txt").string();
    std::ofstream(script) << "tab 4\nexpect Create an ad\nscreenshot " << shot << "\nquit\n";
    quelmo::test::ChildOptions options;
    options.environment = {"apiBaseUrl=" + service->baseURL(), "QUELMO_HOME=" + home.string(),
                           "QUELMO_NETWORK=loopback"};
    options.noInput = true;
    auto run = quelmo::test::runChild(
        {quelmo::test::binaryDirectory() + "/QuelmoApp", "--manual-clock", "--language", "en", "--script", script}, {},
        options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    auto hostImage = uikit::UIImage::imageWithContentsOfFile(shot);
    ASSERT_TRUE(hostImage && hostImage->cgImage()) << run.output;

    const auto catalogue = quelmoscreens::makeScreenCatalogue();
    // In the tab bar, the whole screen is the same; the offer alone (without the tab bar, so its
    // buttons sit lower) is the same in its bar and texts.
    const std::pair<const char*, double> states[] = {{"in-tab-bar", 1.0}, {"offer", 0.6}};
    for (const auto& [state, share] : states) {
        const auto* entry = catalogue.find("insert-tab", state);
        ASSERT_TRUE(entry) << state;
        auto drawn = quelmoscreens::runScreenEntry(*entry, variant);
        for (const auto& failure : drawn.failures) ADD_FAILURE() << state << ": " << failure;
        ASSERT_TRUE(drawn.image) << state;
        const auto rows = static_cast<std::size_t>(double(drawn.image->height()) * share);
        double fraction = 0;
        const auto mismatch = differenceBetween(*hostImage->cgImage(), *drawn.image, rows, fraction);
        EXPECT_TRUE(mismatch.empty()) << state << ": " << mismatch;
        if (!mismatch.empty()) continue;
        const auto folder = differencesFolder();
        std::error_code error;
        fs::create_directories(folder, error);
        const auto catalogued = folder / (std::string("insert-tab-") + state + "-catalogue.png");
        const auto hosted = folder / "insert-tab-host.png";
        if (fraction > differingPixelFraction) {
            (void)coregraphics::pngData(*drawn.image).writeToFile(catalogued.string(), true);
            fs::copy_file(shot, hosted, fs::copy_options::overwrite_existing, error);
        }
        EXPECT_LE(fraction, differingPixelFraction)
            << "the host's insertion tab and the catalogue's insert-tab/" << state << " differ in " << fraction * 100
            << " % of their pixels: " << hosted << " and " << catalogued;
    }
}

TEST_F(ReferenceScreenshotTest, TheSearchMaskForRentMatchesItsReference) {
    expectMatchesReference("search-mask", "rent-empty");
}

TEST_F(ReferenceScreenshotTest, TheLocationScreenWithTwoTagsMatchesItsReference) {
    expectMatchesReference("location", "two-tags");
}

TEST_F(ReferenceScreenshotTest, TheCalculatorsResultMatchesItsReference) {
    expectMatchesReference("calculator", "result");
}

}  // namespace
