#pragma once
// The event builders of the screens, grouped per screen: each returns an
// event and sends nothing; the caller sends it with `track()`.

#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"

namespace quelmoapp {

namespace QMAnalytics::DetailPage {
/// The store-review request.
AnalyticsEvent requestReview();
}  // namespace QMAnalytics::DetailPage

}  // namespace quelmoapp
