/*
 * Opens web links for the page's section cells and builds two small pieces of their layouts. A tap
 * goes through openCheckedInAppBrowser, which asks the system about the address and tracks the
 * event, then through presentInAppBrowser, which lets only web addresses reach the cell's
 * delegate. The functions keep no state; the layout helpers return new views that the caller must
 * place in a hierarchy.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/SafariServices/SFSafariViewController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp::detailpagelinks {

bool isWebURL(const foundation::URL& url) {
    const auto scheme = url.scheme();
    if (!scheme) return false;
    std::string lower;
    for (char c : *scheme) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return (lower == "http" || lower == "https") && url.host() && !url.host()->empty();
}

void presentInAppBrowser(DetailPageTableViewCell& cell, const foundation::URL& url, const uikit::UIViewPtr& sender) {
    // The browser shows web pages only; anything else from data stays closed.
    if (!isWebURL(url)) return;
    auto browser = safariservices::SFSafariViewController::create(url);
    // The delegate is held weakly, so it may be gone by the time of the tap; the browser is then
    // dropped unshown.
    if (auto page = cell.delegate()) page->doPresent(browser, sender);
}

void openCheckedInAppBrowser(DetailPageTableViewCell& cell, const foundation::URL& url, const AnalyticsEvent& event,
                             const std::string& failureLog, const uikit::UIViewPtr& sender) {
    if (!uikit::UIApplication::sharedApplication()->canOpenURL(url)) {
        QMATrackingService::sharedInstance()->logToCrashlytics(failureLog);
        return;
    }
    // Tracked only past the canOpenURL check, so an address the system refuses leaves a log entry
    // and no event.
    event.track();
    presentInAppBrowser(cell, url, sender);
}

}  // namespace quelmoapp::detailpagelinks

namespace quelmoapp::detailpagenibs {

std::shared_ptr<uikit::UIButton> linkButton(std::optional<std::string> titleKey) {
    auto button = std::make_shared<uikit::UIButton>(uikit::UIButtonType::system);
    if (titleKey) button->setTitle(foundation::NSLocalizedString(*titleKey), uikit::UIControlStateNormal);
    button->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    button->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::leading);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A minimum rather than a fixed height, so a taller title can still grow the button.
    button->heightAnchor().constraintGreaterThanOrEqualToConstant(44)->setActive(true);
    return button;
}

// Changes the alignment of the caller's own label and returns a row holding that same label, so
// the caller can go on filling it through its pointer.
std::shared_ptr<uikit::UIStackView> captionedValueRow(const std::string& captionKey,
                                                      std::shared_ptr<uikit::UILabel> value) {
    auto caption = label(uikit::UIFontTextStyle::body, quelmoGrey60(), captionKey);
    value->setTextAlignment(uikit::NSTextAlignment::right);
    auto row = stack(uikit::UILayoutConstraintAxis::horizontal, 8, {caption, value});
    // The spacing comes off before the split: a row 343 points wide gives each side (343 - 8) / 2
    // = 167.5.
    row->setDistribution(uikit::UIStackViewDistribution::fillEqually);
    return row;
}

}  // namespace quelmoapp::detailpagenibs

