#include <gtest/gtest.h>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKitHost/UIHostSession.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"

// The map section offers the second map application only when its scheme may be asked about;
// the host's device has that application installed.
TEST(ApplicationQueriesSchemes, TheHostOpensTheSecondMapApplicationTheApplicationDeclares) {
    quelmoapptest::useApplicationMainBundle();
    const auto directions = foundation::URL::create("comgooglemaps://?center=47.37,8.54&views=traffic&q=Seestrasse");
    ASSERT_TRUE(directions);
    EXPECT_TRUE(uikithost::hostDeviceOpensURL(*directions));
    EXPECT_FALSE(uikithost::hostDeviceOpensURL(*foundation::URL::create("waze://?ll=47.37,8.54")));
}
