#pragma once
// What the builders of the catalogue's files share: the parameter sets that
// several screens' events have in common.

#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

namespace quelmoapp::QMAnalytics::internal {

/// "search" run from a stored search parameter: type, geo terms, exact offer type, filter string.
AnalyticsEvent searchRun(AnalyticsEvent::SearchType type, const SearchParameterPtr& searchParameter);
/// "open_shortcut" of a quick action, with the inactive time and mode read now.
AnalyticsEvent shortcutOpening(AnalyticsEvent::Shortcut shortcut);
/// An event with only its interaction container, goal and element.
AnalyticsEvent interaction(AnalyticsEvent::Name name, AnalyticsEvent::InteractionContainer container,
                           AnalyticsEvent::InteractionGoal goal, AnalyticsEvent::InteractionElement element);
/// A tapped listing: its offer type, identifier, postcode and promotion level.
AnalyticsEvent::Arguments clickthroughArguments(const quelmodal::QMDEItem& listing);

}  // namespace quelmoapp::QMAnalytics::internal
