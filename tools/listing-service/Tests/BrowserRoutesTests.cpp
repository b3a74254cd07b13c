#include <gtest/gtest.h>

#include <string>

#include "tools/listing-service/Tests/ServiceTest.hpp"

namespace listingservice::test {
namespace {

using quelmo::test::ListingServiceFault;

class BrowserRoutes : public ServiceTest {};

TEST_F(BrowserRoutes, TheLinksPageLinksAListingAndSchemesABrowserMustRefuse) {
    auto page = get("/web/browser/links");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<title>Links</title>"), std::string::npos);
    for (const char* link : {"href=\"/web/en/listing/3000000001\"", "href=\"javascript:", "href=\"file:///etc/hosts\"",
                             "href=\"mailto:"}) {
        EXPECT_NE(page.body.find(link), std::string::npos) << link;
    }
    EXPECT_EQ(get(page.body.substr(page.body.find("/web/en/listing/"), 26)).status, 200);
}

TEST_F(BrowserRoutes, TheLinksPageTakesInjectedFaults) {
    ListingServiceFault failing;
    failing.route = "web/browser/links";
    failing.status = 500;
    failing.times = 1;
    ASSERT_TRUE(service->setFault(failing));
    EXPECT_EQ(get("/web/browser/links").status, 500);
    EXPECT_EQ(get("/web/browser/links").status, 200);
}

}  // namespace
}  // namespace listingservice::test
