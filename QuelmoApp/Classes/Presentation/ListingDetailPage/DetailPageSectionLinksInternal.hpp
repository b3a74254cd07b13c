#pragma once
// What the promotion and link sections of the detail page share: outlets that
// must be connected, the in-app browser opened on behalf of a cell, and the
// rule that links from listing data open only as web addresses.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp::detailpagelinks {

/// The outlet's view; a layout without it is a programming error of the cell's layout.
template <class T>
std::shared_ptr<T> requireOutlet(const std::weak_ptr<T>& outlet, std::string_view cellName) {
    auto view = outlet.lock();
    if (!view) foundation::fatalError(std::string(cellName) + ": an outlet is not connected");
    return view;
}

/// An http or https address: the only links from listing data or remote configuration that open.
bool isWebURL(const foundation::URL& url);

/// When the system can open `url`: tracks `event` and asks the cell's delegate (when there is
/// one) to present the in-app browser for it. Otherwise writes `failureLog` to the crash
/// reporter's log and shows nothing.
void openCheckedInAppBrowser(DetailPageTableViewCell& cell, const foundation::URL& url, const AnalyticsEvent& event,
                             const std::string& failureLog, const uikit::UIViewPtr& sender);

/// Presents the in-app browser for `url` through the cell's delegate, when it has one.
void presentInAppBrowser(DetailPageTableViewCell& cell, const foundation::URL& url, const uikit::UIViewPtr& sender);

}  // namespace quelmoapp::detailpagelinks

namespace quelmoapp::detailpagenibs {

/// A leading-aligned text button of at least 44 points height in the link colour, its title
/// localized from `titleKey` when given.
std::shared_ptr<uikit::UIButton> linkButton(std::optional<std::string> titleKey = std::nullopt);

/// A caption (localized from `captionKey`) beside its right-aligned value, in equal halves.
std::shared_ptr<uikit::UIStackView> captionedValueRow(const std::string& captionKey,
                                                      std::shared_ptr<uikit::UILabel> value);

}  // namespace quelmoapp::detailpagenibs
