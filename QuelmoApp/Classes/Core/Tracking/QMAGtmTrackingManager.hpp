#pragma once
// The tag-parameter events: page events carrying the page's parameters and the
// universal ones, and short "fastlane" events for buttons and cells. Two stored
// sets, one for the result list and one for the detail page, carry parameters
// that one page leaves for the next of its kind; the one-time keys
// "screen_string" and "referral_string" are picked up once and then emptied.
// Every event leaves through the tracking facade. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmoapp {

class AnalyticsEvent;

/// The parameters of a tag-parameter page: texts by key.
using QMAGtmParameters = std::map<std::string, std::string>;

/// Which kind of page an operation concerns.
enum class QMAGtmTrackingManagerUsage : int {
    resultList = 0,
    detailPage = 1,
    detailPageSecond = 2,
    phoneCall = 3,
    clickThrough = 4,
    interaction = 5,
    clickThroughSecond = 6,
};
int rawValue(QMAGtmTrackingManagerUsage usage);
std::optional<QMAGtmTrackingManagerUsage> gtmTrackingManagerUsageFromRawValue(int raw);

/// Where the next contact lead would come from.
enum class QMAGtmTrackingManagerLeadType : int {
    listingCard = 0,
    stickyButtonPdp = 1,
    listingCell = 2,
    stickyButtonFavs = 3,
    unset = 4,
};
int rawValue(QMAGtmTrackingManagerLeadType leadType);
std::optional<QMAGtmTrackingManagerLeadType> gtmTrackingManagerLeadTypeFromRawValue(int raw);

/// A page that adds or changes parameters just before its page event is sent.
class QMATrackablePage {
public:
    virtual ~QMATrackablePage() = default;
    virtual QMAGtmParameters addAdditionalPageSpecificGtmTrackingParameters(QMAGtmTrackingManagerUsage usage,
                                                                            QMAGtmParameters params) = 0;
};

inline constexpr std::string_view kGtmScreenString = "screen_string";
inline constexpr std::string_view kGtmEventCategory = "event_category";
inline constexpr std::string_view kGtmEventAction = "event_action";
inline constexpr std::string_view kGtmEventLabel = "event_label";

class QMAGtmTrackingManager : public foundation::NSObject, public std::enable_shared_from_this<QMAGtmTrackingManager> {
public:
    /// The one manager, sending through the shared tracking facade. Main thread.
    static const std::shared_ptr<QMAGtmTrackingManager>& sharedInstance();

    explicit QMAGtmTrackingManager(std::shared_ptr<quelmodal::QMDTrackingServiceInterface> trackingService);

    /// The page step: one-time keys picked up and defaulted, timestamp replaced, the stored set
    /// of the usage updated, universal parameters added under the page's, the page asked, the
    /// usage's event sent (none for the result list), the set stored and its one-time keys
    /// emptied; a detail-page step also clears the deep link kept for tag tracking. A missing page is a programming
    /// error and stops the program.
    void initializeGtmTracking(QMAGtmTrackingManagerUsage usage, const std::shared_ptr<QMATrackablePage>& trackablePage,
                               QMAGtmParameters trackingParameters);
    /// Merges into the usage's set, the new values winning; usages without a set do nothing.
    void storeGtmParameters(QMAGtmTrackingManagerUsage usage, const QMAGtmParameters& params);

    /// A fastlane event; a missing category, action or label leaves its key out.
    void trackFastlaneGtm(const std::string& event, const std::optional<std::string>& category,
                          const std::optional<std::string>& action, const std::optional<std::string>& label);
    /// A fastlane event with extra parameters; category and action win over metadata of the same key.
    void trackFastlaneGtm(const std::string& event, const std::optional<std::string>& category,
                          const std::optional<std::string>& action, const QMAGtmParameters& metadata);

    void fastlaneButtonClick(const std::string& event, const std::string& label);
    void fastlaneCellClick(const std::string& event, const std::string& label);
    void fastlaneButtonClick(const AnalyticsEvent& event);
    void fastlaneCellClick(const AnalyticsEvent& event);
    void fastlaneCellSwipe(const AnalyticsEvent& event);
    void fastlaneButtonClick(const std::string& event, const QMAGtmParameters& metadata);

    /// Computed anew for each event: device model, a fresh session id, the visitor id, the
    /// current time in milliseconds and the last page type ("" when none).
    static QMAGtmParameters universalTrackingParameters();

    const QMAGtmParameters& storedPdpGtmParameters() const;
    void setStoredPdpGtmParameters(QMAGtmParameters parameters);
    const QMAGtmParameters& storedSrpGtmParameters() const;
    void setStoredSrpGtmParameters(QMAGtmParameters parameters);
    QMAGtmTrackingManagerLeadType pageLeadType() const;
    void setPageLeadType(QMAGtmTrackingManagerLeadType leadType);
    const std::string& numberLeads() const;
    void setNumberLeads(std::string numberLeads);

private:
    QMAGtmParameters* storedSet(QMAGtmTrackingManagerUsage usage);
    void finishPageStep(QMAGtmTrackingManagerUsage usage, QMATrackablePage& page, QMAGtmParameters params);
    void send(const std::string& event, const foundation::ValueDictionary& parameters);

    std::shared_ptr<quelmodal::QMDTrackingServiceInterface> trackingService_;
    QMAGtmParameters storedPdpGtmParameters_;
    QMAGtmParameters storedSrpGtmParameters_;
    QMAGtmTrackingManagerLeadType pageLeadType_ = QMAGtmTrackingManagerLeadType::unset;
    std::string numberLeads_ = "1";
};

}  // namespace quelmoapp
