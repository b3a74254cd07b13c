#include <gtest/gtest.h>

#include <string>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using quelmo::test::ListingServiceFault;

// The first listing of the small data set.
constexpr const char* webListingId = "3000000001";

class WebRoutes : public ServiceTest {};

TEST_F(WebRoutes, ListingPagesLinkTheTourTheFilmAndTheDocumentInTheLanguageOfTheirAddress) {
    auto page = get(std::string("/web/de/listing/") + webListingId);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<title>Inserat 3000000001</title>"), std::string::npos);
    EXPECT_NE(page.body.find(">Virtueller Rundgang</a>"), std::string::npos);
    EXPECT_NE(get(std::string("/web/it/listing/") + webListingId).body.find(">Tour virtuale</a>"), std::string::npos);
    EXPECT_NE(get(std::string("/web/en/listing/") + webListingId).body.find("<title>Listing 3000000001</title>"),
              std::string::npos);
    EXPECT_NE(page.body.find("href=\"/web/tour/3000000001\""), std::string::npos);
    EXPECT_NE(page.body.find("href=\"/web/movie/3000000001\" target=\"_blank\""), std::string::npos);
    EXPECT_EQ(get(std::string("/web/fr/rent/") + webListingId).status, 200);
    auto tour = get(std::string("/web/tour/") + webListingId);
    ASSERT_EQ(tour.status, 200);
    EXPECT_NE(tour.body.find("Virtual tour of listing 3000000001"), std::string::npos);

    auto document = get(std::string("/files/listing/") + webListingId + "/1.pdf");
    ASSERT_EQ(document.status, 200);
    EXPECT_EQ(document.body.rfind("%PDF-1.4", 0), 0U);
    EXPECT_NE(document.body.find("%%EOF"), std::string::npos);
}

TEST_F(WebRoutes, TheOptOutPageCarriesTheDoNotTrackLinkSecond) {
    auto page = get("/web/privacy/opt-out");
    ASSERT_EQ(page.status, 200);
    auto policy = page.body.find("id=\"policy\"");
    auto doNotTrack = page.body.find("onclick=\"Ferk2.doNotTrack(); return false;\"");
    ASSERT_NE(policy, std::string::npos);
    ASSERT_NE(doNotTrack, std::string::npos);
    EXPECT_LT(policy, doNotTrack);
    EXPECT_EQ(page.body.find("Ferk2"), doNotTrack + 9);
}

TEST_F(WebRoutes, TheOptOutPageSpeaksTheLanguageTheViewAcceptsFirst) {
    const std::pair<const char*, const char*> cases[] = {
        {"de-CH, de;q=0.9", ">Tracking ablehnen<"}, {"fr-CH", ">Refuser le suivi<"},
        {"it", ">Rifiuta il tracciamento<"},         {"rm-CH, de;q=0.9", ">Opt out of tracking<"},
        {"", ">Opt out of tracking<"},
    };
    for (const auto& [accepted, link] : cases) {
        quelmo::test::HttpCall request{.path = "/web/privacy/opt-out"};
        if (*accepted) request.headers = {{"Accept-Language", accepted}};
        auto page = call(service->port(), request);
        ASSERT_EQ(page.status, 200) << accepted;
        EXPECT_NE(page.body.find(link), std::string::npos) << accepted << "\n" << page.body;
    }
}

TEST_F(WebRoutes, UnknownListingsLanguagesAndDocumentsAreAnEmpty404) {
    for (const std::string path : {"/web/de/listing/1", "/web/xx/listing/3000000001", "/web/movie/1",
                                   "/files/listing/3000000001/9.pdf", "/files/listing/1/1.pdf"}) {
        auto answer = get(path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_TRUE(answer.body.empty()) << path;
    }
}

TEST_F(WebRoutes, PagesTakeInjectedFaults) {
    auto path = std::string("web/en/listing/") + webListingId;
    ListingServiceFault failing;
    failing.route = path;
    failing.status = 503;
    failing.body = "<html>down</html>";
    failing.contentType = "text/html";
    failing.times = 1;
    ASSERT_TRUE(service->setFault(failing));
    auto faulted = get("/" + path);
    EXPECT_EQ(faulted.status, 503);
    EXPECT_EQ(faulted.body, "<html>down</html>");
    EXPECT_EQ(get("/" + path).status, 200);

    ListingServiceFault dropping;
    dropping.route = path;
    dropping.drop = true;
    ASSERT_TRUE(service->setFault(dropping));
    EXPECT_TRUE(get("/" + path).error.has_value());
}

}  // namespace
}  // namespace listingservice::test
