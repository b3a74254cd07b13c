#pragma once
// Detail-page links: the listing id taken from a link (a slash and ten digits,
// else a slash and nine), and the e-mail click-tracking links, which are
// resolved over the network (redirects followed) before their id is known.
// A click-tracking link is one whose host is exactly the configured
// click-tracking host. Main thread; the resolution's answer is handled there.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLResponse.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"

namespace foundation {
class URLSession;
}

namespace quelmoapp {

class QMADeepLinkDetailPageAdvID : public foundation::NSObject {
public:
    static QMADeepLinkDetailPageAdvID& sharedInstance();

    /// The patterns the listing id is found with, "\/" in place of the placeholder.
    static constexpr std::string_view tenDigitsAdvIdFormat = "(%@\\d{10})";
    static constexpr std::string_view nineDigitsAdvIdFormat = "(%@\\d{9})";

    /// The current type unchecked while a link is under way or finished; else under way, then the type check.
    QMADeepLinkType checkForDetailPageAdvIdDeepLink(const foundation::URL& url);
    /// A click-tracking link (accepted at once, resolved in the background), else a link with an id.
    QMADeepLinkType checkTypeOfDetailPageAdvIdDeepLink(const foundation::URL& url);
    /// True when the resolution failed and an alert has been arranged.
    bool evaluateSendGridResponse(const std::shared_ptr<const foundation::URLResponse>& response,
                                  const foundation::URL& url, const foundation::ErrorPtr& error);
    void processSendGridResponse(const std::shared_ptr<const foundation::URLResponse>& response);
    bool doesDetailPageAdvIdDeepLinkMatchToPattern(const foundation::URL& url);
    /// The first match of `advIdRegex` in the link without its leading slash; none without a match.
    static std::optional<std::string> advIdOfDeepLinkAdvIdRegex(const foundation::URL& url,
                                                                std::string_view advIdRegex);
    /// Keeps the id (opening the listing at once on a cold start); a link without "://" is refused with an alert.
    bool scannAdvIdParamUrl(const std::string& advId, const foundation::URL& url);
    void presentUniversalDeepLinkAdvIdForColdstartOnlyPhone(const std::string& advId);
    /// Shows the alert, then resets every deep-link property, on a cold, warm or restoring start;
    /// on any other start only the reset.
    void tryToShowAlertAccordingAppStartType(foundation::UniqueFunction<void()> alert);
    /// On the main thread: the block, if any, then cleanUpDetailPageAdvId.
    void cleanUp(foundation::UniqueFunction<void()> block);
    void cleanUpDetailPageAdvId();
    void resetDetailPageAdvId() { advId_.reset(); }

    const std::optional<std::string>& advId() const { return advId_; }
    void setAdvId(std::optional<std::string> advId) { advId_ = std::move(advId); }
    bool hasDetailPageAdvIdSendGridDelayBlock() const { return static_cast<bool>(detailPageAdvIdSendGridDelayBlock_); }
    void setDetailPageAdvIdSendGridDelayBlock(foundation::UniqueFunction<void()> block) {
        detailPageAdvIdSendGridDelayBlock_ = std::move(block);
    }

    /// The host of the click-tracking links: the build's setting unless one is set here.
    const std::string& clickTrackingHost() const { return clickTrackingHost_; }
    void setClickTrackingHost(std::string host) { clickTrackingHost_ = std::move(host); }
    /// Resolutions not yet answered.
    int pendingResolutions() const { return pendingResolutions_; }

private:
    QMADeepLinkDetailPageAdvID();
    bool isClickTrackingLink(const foundation::URL& url) const;
    void resolveClickTrackingLink(const foundation::URL& url);
    void sendDetailPageLinkEvent(const foundation::URL& url);

    std::optional<std::string> advId_;
    foundation::UniqueFunction<void()> detailPageAdvIdSendGridDelayBlock_;
    std::string clickTrackingHost_;
    std::shared_ptr<foundation::URLSession> session_;
    int pendingResolutions_ = 0;
};

}  // namespace quelmoapp
