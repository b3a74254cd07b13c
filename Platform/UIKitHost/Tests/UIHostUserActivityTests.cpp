#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKitHost/Tests/UIHostTestWindow.hpp"
#include "Platform/UIKitHost/UIHostSession.hpp"

namespace {

/// Continues web links of one host and declines the rest.
class LinkDelegate : public uikit::UIApplicationDelegate {
public:
    std::vector<std::string> links;
    bool applicationContinueUserActivity(uikit::UIApplication&,
                                         const std::shared_ptr<foundation::NSUserActivity>& activity,
                                         uikit::UIUserActivityRestorationHandler) override {
        if (activity->activityType() != foundation::NSUserActivityTypeBrowsingWeb || !activity->webpageURL())
            return false;
        links.push_back(activity->webpageURL()->absoluteString());
        return activity->webpageURL()->host() == "www.quelmo.test";
    }
};

class UIHostUserActivityTest : public uikithost::test::HostWindowTest {};

TEST_F(UIHostUserActivityTest, LinkContinuesAWebBrowsingActivityWithTheAddress) {
    auto application = uikit::UIApplication::create();
    auto delegate = std::make_shared<LinkDelegate>();
    application->setDelegate(delegate);
    std::ostringstream out;
    uikithost::UIHostSession session({}, application, out);
    session.execute("link https://www.quelmo.test/en/rent/3000000001");
    session.execute("link https://elsewhere.test/page");
    session.execute("link");
    const auto text = out.str();
    EXPECT_NE(text.find("continued https://www.quelmo.test/en/rent/3000000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("the application declined https://elsewhere.test/page\n"), std::string::npos) << text;
    EXPECT_NE(text.find("link needs a URL"), std::string::npos) << text;
    EXPECT_EQ(delegate->links,
              (std::vector<std::string>{"https://www.quelmo.test/en/rent/3000000001", "https://elsewhere.test/page"}));
}

}  // namespace
