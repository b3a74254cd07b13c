#pragma once
// The ad-serving client's banner view. A load asks the ad server's
// "ads/v1/banner" (below the loopback "apiBaseUrl" root) for the ad unit with
// the valid sizes and the request's custom targeting; a creative is shown
// (drawn in its colour at its size) and reported to the delegate as received,
// no fill and failures as failed to receive. The impression is recorded once
// the view with a received ad is in a window, a tap opens the ad's screen
// (will present, then dismissed when dismissScreen() closes it). Delegate
// calls run on the main thread. The root view controller, from which the ad's
// screen presents, is held weakly. A banner showing an ad is one accessibility
// element, labelled "Advertisement" with the ad's headline.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {
class UIViewController;
}

namespace ads {

using coregraphics::CGSize;

inline constexpr std::string_view AdErrorDomain = "AdErrorDomain";

enum class AdErrorCode : long {
    invalidRequest = 0,
    noFill = 1,
    networkError = 2,
    serverError = 3,
    internalError = 4,
};

struct AdSize {
    CGSize size;
    bool operator==(const AdSize&) const = default;
};

/// 300 × 250 points.
AdSize AdSizeMediumRectangle();
AdSize AdSizeFromCGSize(CGSize size);
/// "300x250".
std::string stringFromAdSize(const AdSize& size);

class MobileAds {
public:
    static MobileAds& sharedInstance();
    /// Starts the client once; later calls do nothing.
    void start();
    bool isStarted() const;

private:
    MobileAds() = default;
};

/// A request that carries custom targeting key-values.
class AdRequest {
public:
    const std::optional<std::map<std::string, std::string>>& customTargeting() const { return customTargeting_; }
    void setCustomTargeting(std::optional<std::map<std::string, std::string>> targeting) {
        customTargeting_ = std::move(targeting);
    }

private:
    std::optional<std::map<std::string, std::string>> customTargeting_;
};

struct Creative {
    std::string creativeId;
    AdSize size;
    std::string headline;
    uikit::UIColor backgroundColor = uikit::UIColor::grayColor();
    std::string impressionURL;
    std::string clickURL;
};

class BannerView;

class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;
    virtual void bannerViewDidReceiveAd(BannerView&) {}
    virtual void bannerViewDidFailToReceiveAdWithError(BannerView&, const foundation::Error&) {}
    virtual void bannerViewWillPresentScreen(BannerView&) {}
    virtual void bannerViewDidDismissScreen(BannerView&) {}
    virtual void bannerViewDidRecordImpression(BannerView&) {}
};

class BannerView : public uikit::UIView {
public:
    static std::shared_ptr<BannerView> create(AdSize adSize);
    explicit BannerView(AdSize adSize);

    AdSize adSize() const { return adSize_; }
    const std::vector<AdSize>& validAdSizes() const { return validAdSizes_; }
    void setValidAdSizes(std::vector<AdSize> sizes) { validAdSizes_ = std::move(sizes); }
    const std::optional<std::string>& adUnitID() const { return adUnitID_; }
    void setAdUnitID(std::optional<std::string> adUnitID) { adUnitID_ = std::move(adUnitID); }
    std::shared_ptr<uikit::UIViewController> rootViewController() const { return rootViewController_.lock(); }
    void setRootViewController(std::weak_ptr<uikit::UIViewController> controller) {
        rootViewController_ = std::move(controller);
    }
    std::weak_ptr<BannerViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<BannerViewDelegate> delegate) { delegate_ = std::move(delegate); }

    /// Asks for an ad; a load still running is superseded (its answer is dropped).
    void loadRequest(const AdRequest& request);
    /// The creative shown, none before a fill.
    const std::optional<Creative>& creative() const { return creative_; }
    bool isLoading() const { return loading_; }
    bool isPresentingScreen() const { return presenting_; }

    /// A user's tap on the ad: records the click and opens the ad's screen.
    void tapAd();
    /// Closes the ad's screen.
    void dismissScreen();

    CGSize intrinsicContentSize() const override { return adSize_.size; }
    /// Once an ad shows: one element, "Advertisement" and the ad's headline, that opens the ad.
    bool isAccessibilityElement() const override { return creative_.has_value(); }
    std::optional<std::string> accessibilityLabel() const override;
    unsigned long long accessibilityTraits() const override;
    void draw(coregraphics::CGRect rect) override;
    void didMoveToWindow() override;

private:
    void finishLoad(std::uint64_t generation, int status, std::optional<foundation::Data> body, foundation::ErrorPtr error);
    void recordImpressionIfVisible();
    std::shared_ptr<BannerViewDelegate> currentDelegate() const { return delegate_.lock(); }

    AdSize adSize_;
    std::vector<AdSize> validAdSizes_;
    std::optional<std::string> adUnitID_;
    std::weak_ptr<uikit::UIViewController> rootViewController_;
    std::weak_ptr<BannerViewDelegate> delegate_;
    std::optional<Creative> creative_;
    bool loading_ = false;
    bool presenting_ = false;
    bool impressionRecorded_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace ads
