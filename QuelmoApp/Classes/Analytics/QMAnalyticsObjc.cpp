#include "QuelmoApp/Classes/Analytics/QMAnalyticsObjc.hpp"

#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"

namespace quelmoapp {

namespace {
const bool qmAnalyticsFacadeRegistered =
    foundation::ClassRegistry::shared().registerClass<QMAnalyticsObjc>("QMAnalytics");

// Made once on first use (thread-safe statics) and kept for the run.
template <class T>
const std::shared_ptr<T>& facadeObject() {
    static const auto* object = new std::shared_ptr<T>(std::make_shared<T>());
    return *object;
}
}  // namespace

AnalyticsEvent QMAnalyticsObjc::ResultsList::screenMapView(const QMAnalytics::SearchParameterPtr& searchParameter,
                                                           std::int64_t numberOfResults) const {
    return ScreenSrp::screen(searchParameter, std::nullopt, numberOfResults,
                             TrackingValues::numberOfGeoTerms(searchParameter.get()), std::nullopt,
                             AnalyticsEvent::ListType::map, std::nullopt, std::nullopt);
}
AnalyticsEvent QMAnalyticsObjc::ResultsList::polygonDrawn(
    const QMAnalytics::SearchParameterPtr& searchParameter) const {
    return QMAnalytics::ResultsList::polygonDrawn(searchParameter);
}
AnalyticsEvent QMAnalyticsObjc::ResultsList::mapListingSelected(
    const quelmodal::QMDEItem& listing, const QMAnalytics::SearchParameterPtr& searchParameter) const {
    return QMAnalytics::ResultsList::mapListingSelected(listing, searchParameter);
}
AnalyticsEvent QMAnalyticsObjc::ResultsList::mapAreaChanged(
    const QMAnalytics::SearchParameterPtr& searchParameter) const {
    return QMAnalytics::ResultsList::mapAreaChanged(searchParameter);
}
AnalyticsEvent QMAnalyticsObjc::ResultsList::mapPinTapped(const quelmodal::QMDEItem& listing) const {
    return QMAnalytics::ResultsList::mapPinTapped(listing);
}

std::optional<AnalyticsEvent> QMAnalyticsObjc::DetailPage::dlAppOpen(const foundation::URL& url) const {
    return QMAnalytics::DetailPage::dlAppOpen(url);
}

AnalyticsEvent QMAnalyticsObjc::History::screen(std::int64_t numberOfResultsOnList) const {
    return QMAnalytics::History::screen(numberOfResultsOnList);
}
AnalyticsEvent QMAnalyticsObjc::History::screen(const QMAnalytics::SearchParameterPtr& searchParameter) const {
    return QMAnalytics::History::screen(searchParameter);
}
AnalyticsEvent QMAnalyticsObjc::History::listingSelectedInList(
    const QMAnalytics::SearchParameterPtr& searchParameter) const {
    return QMAnalytics::History::historyItemSelected(searchParameter);
}

AnalyticsEvent QMAnalyticsObjc::SearchMask::screen(const QMAnalytics::SearchParameterPtr& searchParameter,
                                                   bool isExtended, bool newStartScreenEnabled) const {
    return QMAnalytics::SearchMask::screen(searchParameter, isExtended, newStartScreenEnabled);
}
AnalyticsEvent QMAnalyticsObjc::SearchMask::showResultsSelected(
    const QMAnalytics::SearchParameterPtr& searchParameter) const {
    return QMAnalytics::SearchMask::showResultsSelected(searchParameter);
}
AnalyticsEvent QMAnalyticsObjc::SearchMask::toggleSearchType(bool isExtended, QMAChooseType offerType) const {
    return QMAnalytics::SearchMask::toggleSearchSelected(isExtended, offerType);
}

void QMAnalyticsObjc::AppLifeCycle::suppressTracking() const { QMAnalytics::AppLifeCycle::suppressTracking(); }

const std::shared_ptr<QMAnalyticsObjc::ResultsList>& QMAnalyticsObjc::resultsList() {
    return facadeObject<ResultsList>();
}
const std::shared_ptr<QMAnalyticsObjc::DetailPage>& QMAnalyticsObjc::detailPage() { return facadeObject<DetailPage>(); }
const std::shared_ptr<QMAnalyticsObjc::History>& QMAnalyticsObjc::history() { return facadeObject<History>(); }
const std::shared_ptr<QMAnalyticsObjc::SearchMask>& QMAnalyticsObjc::searchMask() { return facadeObject<SearchMask>(); }
const std::shared_ptr<QMAnalyticsObjc::AppLifeCycle>& QMAnalyticsObjc::appLifeCycle() {
    return facadeObject<AppLifeCycle>();
}

}  // namespace quelmoapp
