// The listing detail page in the application itself, driven through the
// terminal host by scripts against the local listing service: a person opens a
// listing, reads its price, address and picture counter, turns a picture,
// scrolls to the key facts; a listing that was withdrawn leaves with an alert.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::elementNumberMatching;
using quelmoapptest::homePath;
using quelmoapptest::runAuditedScript;
using quelmoapptest::writeScript;

constexpr const char* kHostListing = "3000000001";

using DetailPageProgram = quelmoapptest::HostWalk;

TEST_F(DetailPageProgram, APersonReadsTheListingTurnsAPictureAndScrollsToTheKeyFacts) {
    const std::string link = std::string("link https://www.quelmo.test/web/en/rent/") + kHostListing + "\n";
    const auto shot = homePath("detail.png");
    // First the page as it opens, to learn the numbers of its list and carousel.
    auto look = runAuditedScript(writeScript("look.txt", link + "expect CHF 3'670.-\nquit\n"), service->baseURL());
    ASSERT_EQ(look.exitStatus, 0) << look.output;
    const auto list = elementNumberMatching(look.output, "link", "list\\]");
    const auto carousel = elementNumberMatching(look.output, "link", "pages\\]");
    ASSERT_FALSE(list.empty()) << look.output;
    ASSERT_FALSE(carousel.empty()) << look.output;

    // The second detail page of the installation points at the heart once; the person closes the tip.
    auto run = runAuditedScript(writeScript("walk.txt", link +
                                                            "expect Tap the heart to keep this listing in your "
                                                            "watchlist.\ntap \"Close\"\n"
                                                            "expect Attic for rent · CHF 3'670.-\n"
                                                            "expect Sonnenbergweg 21, 1206 Hohenbrunn\n"
                                                            "expect 5.5 rooms   144 m² Living space\nexpect 1/4\n"
                                                            "swipe " +
                                                            carousel +
                                                            " left\nexpect 2/4\n"
                                                            "scroll " +
                                                            list +
                                                            " down\nexpect Year built\n"
                                                            "expect Gross rent\nscreenshot " +
                                                            shot + "\nquit\n"),
                                service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// A first picture light at its top, under the bar's white buttons, with a virtual tour: the audit of
// every screen reads the buttons' contrast and the badge's hit region.
TEST_F(DetailPageProgram, OverALightPictureTheBarReadsAndTheVirtualTourBadgeOpensTheTour) {
    auto run = runAuditedScript(writeScript("tour.txt",
                                            "link https://www.quelmo.test/web/en/rent/3000000711\n"
                                            "wait-for Virtual tour\nexpect 1/8\n"
                                            "tap \"Virtual tour\"\nquit\n"),
                                service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("/web/tour/3000000711"), std::string::npos) << run.output;
}

TEST_F(DetailPageProgram, AWithdrawnListingOpenedByItsLinkShowsTheNotFoundAlert) {
    ASSERT_TRUE(service->controlAnswer("PATCH", "listings",
                                       std::string("{\"id\": \"") + kHostListing + "\", \"deleted\": true}"));
    auto run = runAuditedScript(
        writeScript("withdrawn.txt",
                    std::string("link https://www.quelmo.test/web/en/rent/") + kHostListing +
                        "\nexpect Listing not available\nexpect This listing is no longer online.\nquit\n"),
        service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
}

}  // namespace
