// The result map in the application itself, driven through the terminal host by
// a script against the local listing service (whole data set): a person searches
// a town, opens the map from the list, drags the map so that the list searches
// the shown area, taps bubbles until a listing's marker shows, taps it for its
// card, and goes back to the list.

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

using quelmoapptest::screenAfter;

// The older geo-area screen in place of the location picker.
class ResultMapProgram : public quelmoapptest::SearchTabWalk {
protected:
    ResultMapProgram() : SearchTabWalk({{"newLocationScreenEnabled", "false"}}) {}
};

TEST_F(ResultMapProgram, APersonOpensTheMapFromTheListPansZoomsIntoABubbleAndOpensAListingsCard) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto mapShot = (home / "map.png").string();
    const auto cardShot = (home / "card.png").string();
    const auto script = (home / "map-walk.txt").string();
    // Rentals in Lindmatt (the first suggestion); the list's map button is element 13, the map 2,
    // its first "10+" bubble 4; each bubble tapped zooms, until the listing's own marker shows.
    std::ofstream(script) << "tab 1\ntap 7\ntype 2 Lindmatt\ntap 6\ntap 22\nwait-for Map\ntap 13\nwait-for 10+\n"
                             "screenshot "
                          << mapShot
                          << "\ndrag 2 150 400 250 450\nwait 1\ntap 4\nwait 1\ntap 3\nwait 1\ntap 3\nwait 1\n"
                             "tap 3\nwait 1\nexpect Ruhige 1-Zimmer-Wohnung in Lindmatt\ntap 3\nwait-for CHF\n"
                             "screenshot "
                          << cardShot << "\ntap 1\nwait-for results\nquit\n";
    auto run = quelmoapptest::runAuditedScript(script, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;

    EXPECT_NE(screenAfter(run.output, "tap 22").find("77 results"), std::string::npos) << run.output;
    const auto map = screenAfter(run.output, "wait-for 10+");
    EXPECT_NE(map.find("[1 Back]"), std::string::npos) << "the map offers its way back\n" << map;
    EXPECT_NE(map.find("[2 Map]"), std::string::npos) << map;
    EXPECT_NE(map.find("Draw search area"), std::string::npos) << map;

    // The drag ends in a search of the shown area, whose listings the map then groups anew.
    const auto panned = screenAfter(run.output, "wait 1", 1);
    EXPECT_NE(panned, map) << "the bubbles follow the searched area";
    // A bubble tapped zooms in: the groups break up.
    const auto zoomed = screenAfter(run.output, "wait 1", 2);
    EXPECT_EQ(zoomed.find("10+]"), std::string::npos) << zoomed;
    EXPECT_NE(zoomed.find("[2 Map]"), std::string::npos) << zoomed;
    // The marker's card: address, price and the heart.
    const auto card = screenAfter(run.output, "wait-for CHF");
    EXPECT_NE(card.find("CHF 1'480."), std::string::npos) << card;
    EXPECT_NE(card.find("Lindmatt (selected)]"), std::string::npos) << card;
    EXPECT_NE(card.find("Add to watchlist"), std::string::npos) << card;
    // Back on the list, which now shows the area the map showed rather than the whole town.
    const auto list = screenAfter(run.output, "tap 1");
    EXPECT_NE(list.find(" results"), std::string::npos) << list;
    EXPECT_EQ(list.find("77 results"), std::string::npos) << list;
    EXPECT_NE(list.find("Map]"), std::string::npos) << list;

    for (const auto& shot : {mapShot, cardShot}) {
        const auto image = uikit::UIImage::imageWithContentsOfFile(shot);
        ASSERT_NE(image, nullptr) << shot;
        EXPECT_EQ(image->pixelWidth(), 780u);
        EXPECT_EQ(image->pixelHeight(), 1688u);
    }
}

}  // namespace
