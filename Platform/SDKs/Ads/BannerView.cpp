#include "Platform/SDKs/Ads/BannerView.hpp"

#include <atomic>
#include <cstdio>

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/HTTPURLResponse.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

namespace ads {

using foundation::ErrorPtr;
using foundation::NSError;
using foundation::Value;

namespace {

std::atomic<bool> mobileAdsStarted{false};

ErrorPtr adError(AdErrorCode code, const std::string& description) {
    return NSError::withDescription(std::string(AdErrorDomain), static_cast<long>(code), description);
}

std::optional<uikit::UIColor> colourOfHexText(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return uikit::UIColor(((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0, 1);
}

// Fire and forget: impressions and clicks are counted by the ad server.
void pingAdServer(const std::string& address) {
    auto url = foundation::URL::create(address);
    if (!url) return;
    foundation::URLSession::shared()
        ->dataTask(foundation::URLRequest(*url), [](std::optional<foundation::Data>, std::shared_ptr<const foundation::URLResponse>, ErrorPtr) {})
        ->resume();
}

}  // namespace

AdSize AdSizeMediumRectangle() { return AdSize{{300, 250}}; }
AdSize AdSizeFromCGSize(CGSize size) { return AdSize{size}; }

std::string stringFromAdSize(const AdSize& size) {
    return std::to_string(static_cast<long>(size.size.width)) + "x" + std::to_string(static_cast<long>(size.size.height));
}

MobileAds& MobileAds::sharedInstance() {
    static auto* client = new MobileAds();
    return *client;
}

void MobileAds::start() {
    if (!mobileAdsStarted.exchange(true)) sdksupport::EventSink::named("ads")->append({{"event", "start"}});
}

bool MobileAds::isStarted() const { return mobileAdsStarted.load(); }

std::shared_ptr<BannerView> BannerView::create(AdSize adSize) { return std::make_shared<BannerView>(adSize); }

BannerView::BannerView(AdSize adSize)
    : uikit::UIView(coregraphics::CGRect({0, 0}, adSize.size)), adSize_(adSize), validAdSizes_{adSize} {}

void BannerView::loadRequest(const AdRequest& request) {
    const auto generation = ++generation_;
    loading_ = true;
    std::weak_ptr<BannerView> weakSelf = std::static_pointer_cast<BannerView>(sharedView());
    auto failSoon = [weakSelf, generation](ErrorPtr error) {
        foundation::DispatchQueue::main()->async([weakSelf, generation, error] {
            if (auto self = weakSelf.lock()) self->finishLoad(generation, 0, std::nullopt, error);
        });
    };
    if (!adUnitID_ || adUnitID_->empty()) return failSoon(adError(AdErrorCode::invalidRequest, "The ad unit ID is missing"));
    auto root = sdksupport::loopbackServiceRoot();
    auto url = root ? foundation::URL::create(*root + "/ads/v1/banner") : std::nullopt;
    if (!url) return failSoon(adError(AdErrorCode::networkError, "No ad server is reachable"));

    Value::Array sizes;
    for (const auto& size : validAdSizes_.empty() ? std::vector<AdSize>{adSize_} : validAdSizes_)
        sizes.push_back(stringFromAdSize(size));
    Value::Dictionary body{{"adUnit", *adUnitID_}, {"sizes", Value(std::move(sizes))}};
    if (const auto& targeting = request.customTargeting()) {
        Value::Dictionary values;
        for (const auto& [key, value] : *targeting) values.set(key, value);
        body.set("targeting", Value(std::move(values)));
    }
    auto data = foundation::JSONSerialization::data(Value(std::move(body)));
    if (!data.ok()) return failSoon(adError(AdErrorCode::invalidRequest, "The request does not encode"));
    foundation::URLRequest http(*url);
    http.setHTTPMethod("POST");
    http.setHTTPBody(data.value());
    http.setValue("application/json", "Content-Type");
    foundation::URLSession::shared()
        ->dataTask(http, [weakSelf, generation](std::optional<foundation::Data> answer,
                                                std::shared_ptr<const foundation::URLResponse> response, ErrorPtr error) {
            auto httpResponse = std::dynamic_pointer_cast<const foundation::HTTPURLResponse>(response);
            const int status = httpResponse ? httpResponse->statusCode() : 0;
            foundation::DispatchQueue::main()->async([weakSelf, generation, status, answer = std::move(answer), error]() mutable {
                if (auto self = weakSelf.lock()) self->finishLoad(generation, status, std::move(answer), error);
            });
        })
        ->resume();
}

void BannerView::finishLoad(std::uint64_t generation, int status, std::optional<foundation::Data> body, ErrorPtr error) {
    if (generation != generation_) return;  // superseded by a newer load
    loading_ = false;
    ErrorPtr failure = error;
    if (!failure) {
        if (status == 204) {
            failure = adError(AdErrorCode::noFill, "Request Error: No ad to show.");
        } else if (status >= 500 || status == 0) {
            failure = adError(AdErrorCode::serverError, "The ad server answered with status " + std::to_string(status));
        } else if (status != 200) {
            failure = adError(AdErrorCode::invalidRequest, "The ad server refused the request with status " + std::to_string(status));
        }
    } else if (!failure->domain().empty() && failure->domain() != AdErrorDomain) {
        failure = adError(AdErrorCode::networkError, "The ad could not be loaded: " + failure->localizedDescription());
    }
    std::optional<Creative> creative;
    if (!failure) {
        auto value = body ? foundation::JSONSerialization::jsonObject(*body) : foundation::Result<Value>(adError(AdErrorCode::internalError, "empty"));
        const Value* v = value.ok() ? &value.value() : nullptr;
        if (v && (*v)["creativeId"].isString() && (*v)["width"].isNumber() && (*v)["height"].isNumber()) {
            creative = Creative{(*v)["creativeId"].stringOr(""),
                                AdSize{{(*v)["width"].asDouble().value_or(0), (*v)["height"].asDouble().value_or(0)}},
                                (*v)["headline"].stringOr(""),
                                colourOfHexText((*v)["backgroundColor"].stringOr("")).value_or(uikit::UIColor::grayColor()),
                                (*v)["impressionUrl"].stringOr(""),
                                (*v)["clickUrl"].stringOr("")};
        } else {
            failure = adError(AdErrorCode::internalError, "The ad server's answer does not decode");
        }
    }
    auto sink = sdksupport::EventSink::named("ads");
    if (failure) {
        sink->append({{"event", "failed"}, {"adUnit", adUnitID_.value_or("")}, {"code", static_cast<std::int64_t>(failure->code())}});
        if (auto delegate = currentDelegate()) delegate->bannerViewDidFailToReceiveAdWithError(*this, *failure);
        return;
    }
    creative_ = std::move(creative);
    impressionRecorded_ = false;
    setNeedsDisplay();
    sink->append({{"event", "received"}, {"adUnit", adUnitID_.value_or("")}, {"creativeId", creative_->creativeId}});
    if (auto delegate = currentDelegate()) delegate->bannerViewDidReceiveAd(*this);
    recordImpressionIfVisible();
}

void BannerView::recordImpressionIfVisible() {
    if (!creative_ || impressionRecorded_ || !window()) return;
    impressionRecorded_ = true;
    pingAdServer(creative_->impressionURL);
    if (auto delegate = currentDelegate()) delegate->bannerViewDidRecordImpression(*this);
}

void BannerView::didMoveToWindow() { recordImpressionIfVisible(); }

void BannerView::tapAd() {
    if (!creative_ || presenting_) return;
    presenting_ = true;
    pingAdServer(creative_->clickURL);
    sdksupport::EventSink::named("ads")->append({{"event", "click"}, {"creativeId", creative_->creativeId}});
    if (auto delegate = currentDelegate()) delegate->bannerViewWillPresentScreen(*this);
}

void BannerView::dismissScreen() {
    if (!presenting_) return;
    presenting_ = false;
    if (auto delegate = currentDelegate()) delegate->bannerViewDidDismissScreen(*this);
}

void BannerView::draw(coregraphics::CGRect) {
    auto context = uikit::UIGraphicsGetCurrentContext();
    if (!context) return;
    const auto area = bounds();
    if (!creative_) {
        context->setFillColor({0.93, 0.93, 0.93, 1});
        context->fill(area);
        return;
    }
    const CGSize size = creative_->size.size;
    const coregraphics::CGRect frame(area.midX() - size.width / 2, area.midY() - size.height / 2, size.width, size.height);
    context->setFillColor(creative_->backgroundColor.cgColor());
    context->fill(frame);
    context->setStrokeColor({1, 1, 1, 0.8});
    context->setLineWidth(2);
    context->stroke(coregraphics::CGRect(frame.origin.x + 6, frame.origin.y + 6, size.width - 12, size.height - 12));
}

std::optional<std::string> BannerView::accessibilityLabel() const {
    if (!creative_) return UIView::accessibilityLabel();
    return creative_->headline.empty() ? std::string("Advertisement") : "Advertisement, " + creative_->headline;
}

unsigned long long BannerView::accessibilityTraits() const {
    return creative_ ? uikit::UIAccessibilityTraitLink : UIView::accessibilityTraits();
}

}  // namespace ads
