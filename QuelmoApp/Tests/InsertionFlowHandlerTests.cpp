#include <gtest/gtest.h>

#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoApp/Classes/Core/InsertionFlowHandler.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"

using quelmoapp::InsertionFlowHandler;
using quelmoapp::InsertionSourceScreen;

namespace {

class RecordingURLOpener final : public quelmoapp::URLOpener {
public:
    std::vector<std::string> opened;
    bool canOpenURL(const foundation::URL&) override { return true; }
    void open(const foundation::URL& url, foundation::Value::Dictionary options,
              foundation::UniqueFunction<void(bool)>) override {
        EXPECT_TRUE(options.empty());
        opened.push_back(url.absoluteString());
    }
};

void selectEnvironment(const std::optional<std::string>& environment) {
    auto defaults = foundation::UserDefaults::standardUserDefaults();
    if (environment) {
        defaults->setObject(foundation::Value(*environment), qmcore::kQMCServiceEnvironmentSelector);
    } else {
        defaults->removeObject(qmcore::kQMCServiceEnvironmentSelector);
    }
}

}  // namespace

TEST(InsertionFlowHandler, OpensThePageOfEachEntryWithItsCampaign) {
    quelmoapptest::useApplicationMainBundle();
    foundation::Locale::setCurrent(foundation::Locale("de_CH"));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de-CH"});
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    const std::string campaign = "utm_source=qel&utm_medium=ios-qmref&utm_campaign=l-de!cy-ch!s-qel!m1-ios!m2-qmref"
                                 "!md-app2wb!m-co!z1-";
    struct Case {
        InsertionSourceScreen source;
        bool createAdsURLEnabled;
        bool myAds;
        std::string opened;
    };
    const Case cases[] = {
        {InsertionSourceScreen::insert, true, false,
         "https://www.quelmo.test/de/inserieren?" + campaign + "submitad!z2-ppa-a"},
        {InsertionSourceScreen::insert, false, false,
         "https://www.quelmo.test/de/my-ads/?" + campaign + "submitad!z2-ppa-b"},
        {InsertionSourceScreen::insert, true, true, "https://www.quelmo.test/de/my-ads/?" + campaign + "viewads!z2-ppa-a"},
        {InsertionSourceScreen::insert, false, true, "https://www.quelmo.test/de/my-ads/?" + campaign + "viewads!z2-ppa-b"},
        // The main menu never reads the flag, and its page carries no query.
        {InsertionSourceScreen::more, false, false, "https://www.quelmo.test/de/inserieren/aus-app-menu"},
    };
    for (const auto& c : cases) {
        remote->createAdsURL = c.createAdsURLEnabled;
        auto opener = std::make_shared<RecordingURLOpener>();
        InsertionFlowHandler handler(opener, remote, c.source);
        c.myAds ? handler.openMyAdsFlow() : handler.openInsertionFlow();
        ASSERT_EQ(opener->opened.size(), 1u);
        EXPECT_EQ(opener->opened[0], c.opened);
    }
}

TEST(InsertionFlowHandler, TestEnvironmentAndLanguageShapeTheAddress) {
    quelmoapptest::useApplicationMainBundle();
    foundation::Locale::setCurrent(foundation::Locale("it_CH"));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"it-CH"});
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    const std::optional<std::string> environments[] = {"TEST", "PROD", std::nullopt};
    for (const auto& environment : environments) {
        selectEnvironment(environment);
        InsertionFlowHandler handler(std::make_shared<RecordingURLOpener>(), remote, InsertionSourceScreen::insert);
        auto url = handler.myAdsFlowURL();
        ASSERT_TRUE(url);
        EXPECT_EQ(url->host(), environment == "TEST" ? "test.quelmo.test" : "www.quelmo.test");
        EXPECT_NE(url->absoluteString().find("/it/my-ads/?"), std::string::npos);
        EXPECT_NE(url->absoluteString().find("utm_campaign=l-it!"), std::string::npos);
        EXPECT_EQ(handler.insertionFlowURL()->absoluteString().rfind("https://", 0), 0u);
    }
    // A selector that is no text means production.
    foundation::UserDefaults::standardUserDefaults()->setObject(foundation::Value(1),
                                                                qmcore::kQMCServiceEnvironmentSelector);
    InsertionFlowHandler handler(std::make_shared<RecordingURLOpener>(), remote, InsertionSourceScreen::more);
    EXPECT_TRUE(handler.options().empty());
    EXPECT_EQ(handler.insertionFlowURL()->host(), "www.quelmo.test");
}
