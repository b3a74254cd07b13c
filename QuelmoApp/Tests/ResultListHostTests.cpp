// The result list in the application itself, driven through the terminal host
// against the local listing service (whole data set): a person chooses a town,
// shows its results, scrolls past the first page, re-sorts by "Latest" and opens
// a card; counts and order are checked against the service's own search.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/SearchMaskTestSupport.hpp"
#include "QuelmoDAL/Classes/Services/SearchApiService.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using foundation::Value;

// The count of rented flats and houses in Lindmatt as the form asks it, and the newest of them,
// asked of the service's search with the form's own query.
quelmoapptest::ListingSearchAnswer lindmattRentals(int port, std::int64_t* formCount) {
    quelmo::test::PhoneScreen phone;
    EXPECT_TRUE(phone.start());
    auto recorder = std::make_shared<quelmoapptest::CountRecorder>();
    auto mask = std::make_shared<quelmoapp::SearchMaskViewController>();
    mask->setDelegate(recorder);
    phone.window()->setRootViewController(mask);
    EXPECT_TRUE(phone.settle());
    mask->updateWithGeoAreas(quelmoapp::QMAGeoAreas{std::make_shared<quelmodal::QMDEGeoArea>(
        "Lindmatt", "Lindmatt", "geo-city-lindmatt", quelmodal::GeoAreaType::place)});
    EXPECT_TRUE(quelmo::test::runMainUntil([&] { return !recorder->counts.empty(); }));
    EXPECT_TRUE(phone.settle());
    if (recorder->counts.empty()) return {};
    *formCount = recorder->counts.back();

    auto payload = quelmodal::SearchApiServiceObjc().service()->countPayload(*mask->currentSearchParams());
    auto query = foundation::JSONEncoder().encodeToTree(foundation::EncodableRef(payload));
    EXPECT_TRUE(query.ok());
    if (!query.ok()) return {};
    return quelmoapptest::askListingSearch(port, query.value()["query"], "dateCreated");
}

using quelmoapptest::rowsShown;

using ResultListProgram = quelmoapptest::SearchTabWalk;

// Lindmatt from the picker's popular places, then its results.
constexpr const char* kShowLindmatt =
    "tab 1\ntap 7\nwait-for Lindmatt, Place\ntap 4\ntap \"Continue\"\nwait-for Lindmatt\ntap 22\nwait-for results\n";

TEST_F(ResultListProgram, TheHeaderCountsTheServicesMatchesAndLatestPutsTheNewestFirstWhoseCardOpensTheDetailPage) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto shot = (home / "result-list.png").string();
    const auto sorting = (home / "list-sort.txt").string();
    std::ofstream(sorting) << kShowLindmatt << "screenshot " << shot
                           << "\ntap \"Top offers\"\nexpect Sort by\nexpect Top offers (selected)\ntap \"Latest\"\n"
                              "wait-for Latest\ntap 5\nwait-for for rent\nexpect Main information\nback\n"
                              "expect Latest\nquit\n";
    auto sorted = quelmoapptest::runAuditedScript(sorting, service->baseURL());
    ASSERT_EQ(sorted.exitStatus, 0) << sorted.output;
    EXPECT_EQ(sorted.output.find("audit: "), std::string::npos) << sorted.output;
    EXPECT_EQ(sorted.output.find("error"), std::string::npos) << sorted.output;
    EXPECT_EQ(sorted.output.find("warning: "), std::string::npos) << "the screenshot shows every view\n"
                                                                  << sorted.output;

    std::int64_t formCount = -1;
    const auto asked = lindmattRentals(service->port(), &formCount);
    EXPECT_EQ(asked.total, formCount) << "the form counts what the service finds";
    ASSERT_GT(asked.total, 50) << "more than one page";
    EXPECT_NE(sorted.output.find("\n  " + std::to_string(asked.total) + " results\n"), std::string::npos)
        << "the header shows the service's count " << asked.total << "\n" << sorted.output;

    // After "Latest" the first card is the newest match.
    ASSERT_FALSE(asked.firstAddress.empty());
    const auto afterSort = sorted.output.substr(sorted.output.find("> tap \"Latest\""));
    const auto sortedRows = rowsShown(afterSort.substr(0, afterSort.find("\n> ", 1)));
    ASSERT_TRUE(sortedRows.contains(0)) << afterSort;
    EXPECT_NE(sortedRows.at(0).find(asked.firstAddress), std::string::npos)
        << asked.firstAddress << "\n" << afterSort;

    const auto image = uikit::UIImage::imageWithContentsOfFile(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 780u);
}

TEST_F(ResultListProgram, ScrollingPagesOnPastTheFirstFiftyWithBannersAfterTheFifthListingAndTenRowsLater) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    std::string script = kShowLindmatt;
    for (int page = 0; page < 34; ++page) script += "scroll 3 down\n";
    script += "quit\n";
    const auto scrolling = (home / "list-scroll.txt").string();
    std::ofstream(scrolling) << script;
    auto scrolled = quelmoapptest::runAuditedScript(scrolling, service->baseURL());
    ASSERT_EQ(scrolled.exitStatus, 0) << scrolled.output;
    EXPECT_EQ(scrolled.output.find("audit: "), std::string::npos) << scrolled.output;
    EXPECT_EQ(scrolled.output.find("error"), std::string::npos) << scrolled.output;

    // Each scroll down moves on: a page arriving below keeps the rows on screen where they are.
    const std::regex range(R"(\[\d+ list\]  rows (\d+)–\d+ of \d+)");
    const auto walked = scrolled.output.substr(std::min(scrolled.output.find("> scroll"), scrolled.output.size()));
    int firstShown = 0;
    for (auto it = std::sregex_iterator(walked.begin(), walked.end(), range);
         it != std::sregex_iterator(); ++it) {
        const int first = std::stoi((*it)[1]);
        EXPECT_GE(first, firstShown) << "the list jumped back to row " << first << "\n" << scrolled.output;
        firstShown = std::max(firstShown, first);
    }

    // The result list's rows only: the search form before it is a list too.
    const auto rows = rowsShown(scrolled.output.substr(
        std::min(scrolled.output.find("> wait-for results"), scrolled.output.size())));
    ASSERT_FALSE(rows.empty()) << scrolled.output;
    EXPECT_GE(rows.rbegin()->first, 51) << "row 51 is reached\n" << scrolled.output;
    for (const int banner : {5, 15}) {
        ASSERT_TRUE(rows.contains(banner)) << banner << "\n" << scrolled.output;
        EXPECT_TRUE(rows.at(banner).starts_with("Advertisement")) << banner << ": " << rows.at(banner);
    }
    for (const int listing : {0, 4, 6, 14, 16}) {
        if (rows.contains(listing)) {
            EXPECT_NE(rows.at(listing).find("CHF"), std::string::npos) << listing;
        }
    }
}

}  // namespace
