// The tablet's map search in the application itself, driven through the terminal
// host on the pad against the local listing service (whole data set): the search
// tab shows the form in the flap beside the map; a search of a town puts its
// list into the flap and its listings onto the map.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

/// The screen the host printed after the first occurrence of the command line `command`.
std::string screenAfter(const std::string& output, const std::string& command) {
    auto from = output.find("> " + command + "\n");
    if (from == std::string::npos) return {};
    from += command.size() + 3;
    const auto to = output.find("\n> ", from);
    return output.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

using MapSearchProgram = quelmoapptest::SearchTabWalk;

TEST_F(MapSearchProgram, OnThePadTheSearchTabShowsTheFormBesideTheMapAndASearchFillsTheMap) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto formShot = (home / "form.png").string();
    const auto mapShot = (home / "map.png").string();
    const auto script = (home / "map-search-walk.txt").string();
    std::ofstream(script) << "tab 1\nwait-for Map search\nscreenshot " << formShot
                          << "\ntap \"City, postal code, region\"\ntype 2 Lindmatt\nwait-for Lindmatt, Place\n"
                             "tap \"Lindmatt, Place\"\ntap \"Continue\"\nwait-for Show 77 results\n"
                             "tap \"Show 77 results\"\nwait-for 10+\nscreenshot "
                          << mapShot << "\nquit\n";
    auto run = quelmoapptest::runQuelmoApp({"--audit", "--language", "en", "--device", "pad", "--script", script},
                                           service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;

    // The form in the flap and the map beside it, with its buttons.
    const auto form = screenAfter(run.output, "wait-for Map search");
    EXPECT_NE(form.find("[1 Map]"), std::string::npos) << form;
    EXPECT_NE(form.find("Draw search area]"), std::string::npos) << form;
    EXPECT_NE(form.find("field \"City, postal code, region\""), std::string::npos) << form;
    EXPECT_NE(form.find("Show 0 results]"), std::string::npos) << form;

    // The search: its list in the flap, its listings as bubbles on the map beside it.
    const auto results = screenAfter(run.output, "wait-for 10+");
    EXPECT_NE(results.find("Map]"), std::string::npos) << results;
    EXPECT_NE(results.find("77 results"), std::string::npos) << results;
    EXPECT_NE(results.find("Back]"), std::string::npos) << "the list's way back to the form\n" << results;
    EXPECT_NE(results.find("1003 Lindmatt"), std::string::npos) << results;
    EXPECT_EQ(results.find("City, postal code, region"), std::string::npos) << "the list replaced the form\n"
                                                                            << results;

    for (const auto& shot : {formShot, mapShot}) {
        const auto image = uikit::UIImage::imageWithContentsOfFile(shot);
        ASSERT_NE(image, nullptr) << shot;
        EXPECT_EQ(image->pixelWidth(), 1640u);
        EXPECT_EQ(image->pixelHeight(), 2360u);
    }
}

}  // namespace
