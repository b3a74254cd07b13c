#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

namespace quelmoapp {

AnalyticsEvent QMAnalytics::DetailPage::requestReview() { return AnalyticsEvent(AnalyticsEvent::Name::requestReview); }

}  // namespace quelmoapp
