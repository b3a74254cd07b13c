#include <gtest/gtest.h>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/SDKs/Ads/BannerView.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using namespace ads;
using quelmo::test::ListingService;

class RecordingBannerDelegate : public BannerViewDelegate {
public:
    std::vector<std::string> calls;
    std::optional<long> failureCode;
    void bannerViewDidReceiveAd(BannerView& banner) override {
        calls.push_back("received " + (banner.creative() ? banner.creative()->creativeId : std::string("none")));
    }
    void bannerViewDidFailToReceiveAdWithError(BannerView&, const foundation::Error& error) override {
        calls.push_back("failed");
        failureCode = error.code();
    }
    void bannerViewWillPresentScreen(BannerView&) override { calls.push_back("willPresent"); }
    void bannerViewDidDismissScreen(BannerView&) override { calls.push_back("dismissed"); }
    void bannerViewDidRecordImpression(BannerView&) override { calls.push_back("impression"); }
};

class BannerLoads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(phone.start());
        clock = &phone.clock();
        window = phone.window();
        auto started = ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        banner = BannerView::create(AdSizeMediumRectangle());
        banner->setValidAdSizes({AdSizeMediumRectangle(), AdSizeFromCGSize({320, 416})});
        banner->setAdUnitID("/12345678/de-quelmo.xm/inside-full-pos1/rent/srp");
        delegate = std::make_shared<RecordingBannerDelegate>();
        banner->setDelegate(delegate);
        MobileAds::sharedInstance().start();
    }
    void load(std::optional<std::map<std::string, std::string>> targeting = std::nullopt) {
        AdRequest request;
        request.setCustomTargeting(std::move(targeting));
        const auto before = delegate->calls.size();
        banner->loadRequest(request);
        EXPECT_TRUE(clock->runUntil([&] { return !banner->isLoading() && delegate->calls.size() > before; }, 20));
    }
    foundation::Value adServer() {
        auto answer = service->controlAnswer("GET", "ads");
        return foundation::JSONSerialization::jsonObject(answer.ok() ? answer.value() : "{}").value();
    }

    quelmo::test::PhoneScreen phone;
    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<ListingService> service;
    std::shared_ptr<BannerView> banner;
    std::shared_ptr<RecordingBannerDelegate> delegate;
};

TEST_F(BannerLoads, AFillCallsTheReceivedCallbackWithTheCreativeAndCarriesTheTargeting) {
    EXPECT_EQ(banner->intrinsicContentSize(), (coregraphics::CGSize{300, 250}));
    load(std::map<std::string, std::string>{{"cl_kvpagetype", "srp"}, {"cl_kvprice", "/ - /"}});
    ASSERT_EQ(delegate->calls, (std::vector<std::string>{"received c1"}));
    ASSERT_TRUE(banner->creative());
    EXPECT_EQ(banner->creative()->size, AdSizeMediumRectangle());
    // The ad shown is one element a reader finds by its word and headline.
    ASSERT_FALSE(banner->creative()->headline.empty());
    EXPECT_TRUE(banner->isAccessibilityElement());
    EXPECT_EQ(banner->accessibilityLabel(), "Advertisement, " + banner->creative()->headline);
    EXPECT_NE(banner->accessibilityTraits() & uikit::UIAccessibilityTraitLink, 0u);
    const auto server = adServer();
    ASSERT_EQ(server["requests"].count(), 1u);
    EXPECT_EQ(server["requests"][0]["adUnit"].stringOr(""), "/12345678/de-quelmo.xm/inside-full-pos1/rent/srp");
    EXPECT_EQ(server["requests"][0]["sizes"][1].stringOr(""), "320x416");
    EXPECT_EQ(server["requests"][0]["targeting"]["cl_kvprice"].stringOr(""), "/ - /");

    // The impression comes when the banner is on screen; a tap opens and closes the ad's screen.
    window->addSubview(banner);
    EXPECT_EQ(delegate->calls.back(), "impression");
    banner->tapAd();
    banner->tapAd();
    banner->dismissScreen();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"received c1", "impression", "willPresent", "dismissed"}));
    EXPECT_TRUE(clock->runUntil(
        [&] {
            auto s = adServer();
            return s["impressions"]["c1"].asInt64() == 1 && s["clicks"]["c1"].asInt64() == 1;
        },
        20));

    load(std::nullopt);
    EXPECT_EQ(adServer()["requests"][1]["targeting"].count(), 0u) << "a request without targeting sends none";
}

TEST_F(BannerLoads, NoFillAndAServerErrorCallTheFailureCallback) {
    ASSERT_TRUE(service->controlAnswer("POST", "ads", R"({"fill": false})").ok());
    load();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"failed"}));
    EXPECT_EQ(delegate->failureCode, static_cast<long>(AdErrorCode::noFill));
    EXPECT_FALSE(banner->creative());
    EXPECT_FALSE(banner->isAccessibilityElement()) << "an empty banner is nothing to a reader";

    ASSERT_TRUE(service->controlAnswer("POST", "ads", R"({"fill": true})").ok());
    ASSERT_TRUE(service->setFault({"ads/v1/banner", 500, {}, {}, false, false, 1}).ok());
    load();
    EXPECT_EQ(delegate->calls.back(), "failed");
    EXPECT_EQ(delegate->failureCode, static_cast<long>(AdErrorCode::serverError));

    ASSERT_TRUE(
        service->setFault({"ads/v1/banner", {}, std::string(ListingService::malformedBody), {}, false, false, 1}).ok());
    load();
    EXPECT_EQ(delegate->failureCode, static_cast<long>(AdErrorCode::internalError));

    ASSERT_TRUE(service->setFault({"ads/v1/banner", {}, {}, {}, false, true, 1}).ok());
    load();
    EXPECT_EQ(delegate->failureCode, static_cast<long>(AdErrorCode::networkError));

    banner->setAdUnitID(std::nullopt);
    load();
    EXPECT_EQ(delegate->failureCode, static_cast<long>(AdErrorCode::invalidRequest));
    banner->tapAd();
    EXPECT_EQ(delegate->calls.back(), "failed") << "no ad, nothing to open";
}

TEST_F(BannerLoads, ANewerLoadSupersedesAnAnswerStillOnItsWay) {
    ASSERT_TRUE(service->setFault({"ads/v1/banner", {}, {}, {}, true, false, 1}).ok());
    banner->loadRequest(AdRequest());
    ASSERT_TRUE(service->waitUntilHeld(1).ok());
    load();
    ASSERT_TRUE(service->release().ok());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"received c1"})) << "only the second load reports";
    EXPECT_FALSE(clock->runUntil([&] { return delegate->calls.size() > 1; }, 1)) << "the held answer is dropped";
}

}  // namespace
