#pragma once
// The detail page's link presenter: DetailPageViewController::presentDeepLinkPage
// and doneAction are defined beside it, with the navigation shell.

#include <string>
#include <string_view>

#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"

namespace quelmoapp {

/// The tag parameters a page opened from `url` keeps: "listingID" and "page_type" "pdp", and as
/// "screen_string" the link's query (from the first "?" to the next one or the end) when it holds "utm_".
QMAGtmParameters deepLinkPageGtmParameters(const std::string& advId, std::string_view url);

}  // namespace quelmoapp
