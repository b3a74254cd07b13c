#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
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

/// Records the lifecycle around what another application hands over.
class LifecycleDelegate : public uikit::UIApplicationDelegate {
public:
    std::vector<std::string> events;
    void applicationWillResignActive(uikit::UIApplication&) override { events.push_back("resign"); }
    void applicationDidEnterBackground(uikit::UIApplication&) override { events.push_back("background"); }
    void applicationWillEnterForeground(uikit::UIApplication&) override { events.push_back("foreground"); }
    void applicationDidBecomeActive(uikit::UIApplication&) override { events.push_back("active"); }
    bool applicationContinueUserActivity(uikit::UIApplication&, const std::shared_ptr<foundation::NSUserActivity>&,
                                         uikit::UIUserActivityRestorationHandler) override {
        events.push_back("link");
        return true;
    }
    bool applicationOpenURL(uikit::UIApplication&, const foundation::URL&,
                            const foundation::Value::Dictionary&) override {
        events.push_back("open");
        return true;
    }
};

TEST_F(UIHostUserActivityTest, LinksAndDeepLinksArriveAsFromAnotherApplicationInAnyState) {
    auto application = uikit::UIApplication::create();
    auto delegate = std::make_shared<LifecycleDelegate>();
    application->setDelegate(delegate);
    uikit::UIApplicationDriver driver(application);
    ASSERT_TRUE(driver.launch());
    std::ostringstream out;
    uikithost::UIHostSession session({}, application, out);
    struct Case {
        const char* command;
        std::vector<std::string> events;
    };
    for (const auto& c : std::vector<Case>{
             {"link https://www.quelmo.test/en/rent/3000000001", {"resign", "background", "link", "foreground", "active"}},
             {"open quelmo://listing/3000000001", {"resign", "background", "open", "foreground", "active"}},
             {"background", {"resign", "background"}},
             {"link https://www.quelmo.test/en/rent/3000000002", {"link", "foreground", "active"}},
         }) {
        delegate->events.clear();
        session.execute(c.command);
        EXPECT_EQ(delegate->events, c.events) << c.command;
        EXPECT_EQ(application->applicationState(), c.events.back() == "active" ? uikit::UIApplicationState::active
                                                                               : uikit::UIApplicationState::background)
            << c.command;
    }
}

/// Answers a known quick action after a delay of its own, an unknown one at once, and a blocked one never.
class QuickActionDelegate : public uikit::UIApplicationDelegate {
public:
    std::vector<std::string> types;
    void applicationPerformActionForShortcutItem(uikit::UIApplication&, const uikit::UIApplicationShortcutItem& item,
                                                 foundation::UniqueFunction<void(bool)> completion) override {
        types.push_back(item.type);
        if (item.type == "known") {
            auto shared = std::make_shared<foundation::UniqueFunction<void(bool)>>(std::move(completion));
            foundation::DispatchQueue::main()->asyncAfter(0.5, [shared] { (*shared)(true); });
        } else if (item.type != "blocked") {
            completion(false);
        }
    }
};

TEST_F(UIHostUserActivityTest, ShortcutPerformsAQuickActionAndPrintsTheApplicationsAnswer) {
    auto application = uikit::UIApplication::create();
    auto delegate = std::make_shared<QuickActionDelegate>();
    application->setDelegate(delegate);
    std::ostringstream out;
    uikithost::UIHostSession session({}, application, out);
    session.execute("shortcut known");
    EXPECT_NE(out.str().find("error: the application is not running"), std::string::npos) << out.str();

    ASSERT_TRUE(uikit::UIApplicationDriver(application).launch());
    session.execute("shortcut known");
    session.execute("shortcut other");
    session.execute("shortcut blocked");
    session.execute("shortcut");
    session.execute("shortcut two words");
    const auto text = out.str();
    EXPECT_NE(text.find("performed quick action known\n"), std::string::npos) << text;
    EXPECT_NE(text.find("the application did not handle quick action other\n"), std::string::npos) << text;
    EXPECT_NE(text.find("the application has not answered quick action blocked\n"), std::string::npos) << text;
    EXPECT_NE(text.find("error: shortcut needs a quick-action type"), std::string::npos) << text;
    EXPECT_EQ(delegate->types, (std::vector<std::string>{"known", "other", "blocked"}));
}

}  // namespace
