// The location picker in the application itself, driven through the terminal
// host against the local listing service with the new location screen on: a
// person opens it from the location field, types, adds a chip and continues;
// the field and the count follow.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using LocationPickerProgram = quelmoapptest::SearchTabWalk;

TEST_F(LocationPickerProgram, TypingShowsSuggestionsATapAddsAChipAndContinueFillsTheFieldAndTheCount) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto shot = (home / "picker.png").string();
    const auto script = (home / "picker.txt").string();
    // The location field is element 7; the picker's search field is 2 and Belasco its first suggestion.
    std::ofstream(script) << "tab 1\nexpect Show 0 results\ntap 7\nexpect Current location\nexpect Popular places\n"
                             "type 2 Bel\nwait-for Belasco, Place\nexpect Suggestions\ntap 4\n"
                             "expect [4 Belasco (Place)]\nexpect Continue\nscreenshot "
                          << shot << "\ntap \"Continue\"\nwait-for Show 7 results\nquit\n";
    auto run = quelmoapptest::runAuditedScript(script, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;

    // Back on the form, the field names the place and the button counts its 7 rented flats and houses.
    const auto back = run.output.substr(run.output.find("> tap \"Continue\""));
    EXPECT_NE(back.find("[7 field \"City, postal code, region\" = \"Belasco\"]"), std::string::npos) << back;
    EXPECT_EQ(back.find("Show 0 results"), std::string::npos) << back;
    EXPECT_NE(back.find("Show 7 results"), std::string::npos) << back;
    const auto image = uikit::UIImage::imageWithContentsOfFile(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 780u);
}

}  // namespace
