#pragma once
// The catalogue for callers that reach it by class name ("QMAnalytics"):
// five objects, each made once, whose methods return what the builders return.

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

namespace quelmoapp {

class QMAnalyticsObjc : public foundation::NSObject {
public:
    class ResultsList : public foundation::NSObject {
    public:
        /// The result map's screen event: list type map, no sort, no ads flag.
        AnalyticsEvent screenMapView(const QMAnalytics::SearchParameterPtr& searchParameter,
                                     std::int64_t numberOfResults) const;
        AnalyticsEvent polygonDrawn(const QMAnalytics::SearchParameterPtr& searchParameter) const;
        AnalyticsEvent mapListingSelected(const quelmodal::QMDEItem& listing,
                                          const QMAnalytics::SearchParameterPtr& searchParameter) const;
        AnalyticsEvent mapAreaChanged(const QMAnalytics::SearchParameterPtr& searchParameter) const;
        AnalyticsEvent mapPinTapped(const quelmodal::QMDEItem& listing) const;
    };
    class DetailPage : public foundation::NSObject {
    public:
        std::optional<AnalyticsEvent> dlAppOpen(const foundation::URL& url) const;
    };
    class History : public foundation::NSObject {
    public:
        AnalyticsEvent screen(std::int64_t numberOfResultsOnList) const;
        AnalyticsEvent screen(const QMAnalytics::SearchParameterPtr& searchParameter) const;
        AnalyticsEvent listingSelectedInList(const QMAnalytics::SearchParameterPtr& searchParameter) const;
    };
    class SearchMask : public foundation::NSObject {
    public:
        AnalyticsEvent screen(const QMAnalytics::SearchParameterPtr& searchParameter, bool isExtended,
                              bool newStartScreenEnabled) const;
        AnalyticsEvent showResultsSelected(const QMAnalytics::SearchParameterPtr& searchParameter) const;
        AnalyticsEvent toggleSearchType(bool isExtended, QMAChooseType offerType) const;
    };
    class AppLifeCycle : public foundation::NSObject {
    public:
        void suppressTracking() const;
    };

    static const std::shared_ptr<ResultsList>& resultsList();
    static const std::shared_ptr<DetailPage>& detailPage();
    static const std::shared_ptr<History>& history();
    static const std::shared_ptr<SearchMask>& searchMask();
    static const std::shared_ptr<AppLifeCycle>& appLifeCycle();
};

}  // namespace quelmoapp
