#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "QMCore/Categories/Date+Additions.hpp"
#include "QMCore/Categories/UIDevice+Additions.hpp"
#include "QMCore/Classes/QMCGCD.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsTagConstants.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingService.hpp"

namespace quelmoapp {

namespace {

constexpr std::string_view kGtmReferralString = AnalyticsTags::gtmReferralString;
constexpr std::string_view kGtmClientsideTimestamp = AnalyticsTags::gtmClientsideTimestamp;

std::string gtmNowInMilliseconds() { return std::to_string(qmcore::unixTimestamp(foundation::Date::now())); }

/// Adds every key of `from` that `into` lacks; with `fromWins` the values of `from` also replace.
void mergeGtmParameters(const QMAGtmParameters& from, QMAGtmParameters& into, bool fromWins) {
    for (const auto& [key, value] : from) {
        if (fromWins) {
            into[key] = value;
        } else {
            into.emplace(key, value);
        }
    }
}

foundation::ValueDictionary gtmValueDictionary(const QMAGtmParameters& parameters) {
    foundation::ValueDictionary values;
    values.reserve(parameters.size());
    for (const auto& [key, value] : parameters) values.appendUnchecked(key, value);
    return values;
}

/// The event a page step sends for a usage; none for the result list.
std::optional<std::string_view> gtmPageEventName(QMAGtmTrackingManagerUsage usage) {
    switch (usage) {
        case QMAGtmTrackingManagerUsage::resultList:
            return std::nullopt;
        case QMAGtmTrackingManagerUsage::detailPage:
        case QMAGtmTrackingManagerUsage::detailPageSecond:
            return "detailpage";
        case QMAGtmTrackingManagerUsage::phoneCall:
            return "phonecall";
        case QMAGtmTrackingManagerUsage::clickThrough:
        case QMAGtmTrackingManagerUsage::clickThroughSecond:
            return "clickthrough";
        case QMAGtmTrackingManagerUsage::interaction:
            return "interaction";
    }
    return std::nullopt;
}

bool isDetailPageUsage(QMAGtmTrackingManagerUsage usage) {
    return usage == QMAGtmTrackingManagerUsage::detailPage || usage == QMAGtmTrackingManagerUsage::detailPageSecond;
}

}  // namespace

int rawValue(QMAGtmTrackingManagerUsage usage) { return static_cast<int>(usage); }

std::optional<QMAGtmTrackingManagerUsage> gtmTrackingManagerUsageFromRawValue(int raw) {
    if (raw < 0 || raw > 6) return std::nullopt;
    return static_cast<QMAGtmTrackingManagerUsage>(raw);
}

int rawValue(QMAGtmTrackingManagerLeadType leadType) { return static_cast<int>(leadType); }

std::optional<QMAGtmTrackingManagerLeadType> gtmTrackingManagerLeadTypeFromRawValue(int raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return static_cast<QMAGtmTrackingManagerLeadType>(raw);
}

const std::shared_ptr<QMAGtmTrackingManager>& QMAGtmTrackingManager::sharedInstance() {
    foundation::dispatchPreconditionOnMain("QMAGtmTrackingManager::sharedInstance");
    static const auto* instance = new std::shared_ptr<QMAGtmTrackingManager>(
        std::make_shared<QMAGtmTrackingManager>(QMATrackingService::shared()));
    return *instance;
}

QMAGtmTrackingManager::QMAGtmTrackingManager(std::shared_ptr<quelmodal::QMDTrackingServiceInterface> trackingService)
    : trackingService_(std::move(trackingService)) {}

QMAGtmParameters* QMAGtmTrackingManager::storedSet(QMAGtmTrackingManagerUsage usage) {
    if (usage == QMAGtmTrackingManagerUsage::resultList) return &storedSrpGtmParameters_;
    if (isDetailPageUsage(usage)) return &storedPdpGtmParameters_;
    return nullptr;
}

void QMAGtmTrackingManager::initializeGtmTracking(QMAGtmTrackingManagerUsage usage,
                                                  const std::shared_ptr<QMATrackablePage>& trackablePage,
                                                  QMAGtmParameters trackingParameters) {
    foundation::dispatchPreconditionOnMain("QMAGtmTrackingManager::initializeGtmTracking");
    if (!trackablePage) foundation::fatalError("Crash if trackablePage not defined!");
    auto& params = trackingParameters;
    auto* stored = storedSet(usage);
    if (stored) {
        for (auto key : {kGtmScreenString, kGtmReferralString}) {
            auto found = stored->find(std::string(key));
            if (found != stored->end() && !found->second.empty()) params[std::string(key)] = found->second;
        }
    }
    params.emplace(std::string(kGtmScreenString), "");
    params.emplace(std::string(kGtmReferralString), "");
    params[std::string(kGtmClientsideTimestamp)] = gtmNowInMilliseconds();
    if (stored) mergeGtmParameters(params, *stored, true);
    mergeGtmParameters(universalTrackingParameters(), params, false);

    std::weak_ptr<QMAGtmTrackingManager> weakSelf = weak_from_this();
    qmcore::QMCGCD::shared().dispatchSyncOnMainThread(
        [weakSelf, usage, page = trackablePage, params = std::move(params)]() mutable {
            if (auto self = weakSelf.lock()) self->finishPageStep(usage, *page, std::move(params));
        });
}

void QMAGtmTrackingManager::finishPageStep(QMAGtmTrackingManagerUsage usage, QMATrackablePage& page,
                                           QMAGtmParameters params) {
    params = page.addAdditionalPageSpecificGtmTrackingParameters(usage, std::move(params));
    if (auto event = gtmPageEventName(usage)) send(std::string(*event), gtmValueDictionary(params));
    auto* stored = storedSet(usage);
    if (!stored) return;
    storeGtmParameters(usage, params);
    (*stored)[std::string(kGtmScreenString)] = "";
    (*stored)[std::string(kGtmReferralString)] = "";
    if (isDetailPageUsage(usage)) {
        stored->erase("subscription_id");
        stored->erase("notification_id");
        // The link that opened this page does not outlive its page event.
        QMADeepLinkManager::sharedInstance().resetDeepLinkUrlForGtmTracking(usage);
    }
}

void QMAGtmTrackingManager::storeGtmParameters(QMAGtmTrackingManagerUsage usage, const QMAGtmParameters& params) {
    foundation::dispatchPreconditionOnMain("QMAGtmTrackingManager::storeGtmParameters");
    if (auto* stored = storedSet(usage)) mergeGtmParameters(params, *stored, true);
}

void QMAGtmTrackingManager::trackFastlaneGtm(const std::string& event, const std::optional<std::string>& category,
                                             const std::optional<std::string>& action,
                                             const std::optional<std::string>& label) {
    foundation::dispatchPreconditionOnMain("QMAGtmTrackingManager::trackFastlaneGtm");
    auto optionalText = [](const std::optional<std::string>& text) {
        return text ? foundation::Value(*text) : foundation::Value(nullptr);
    };
    foundation::ValueDictionary parameters{{std::string(kGtmEventCategory), optionalText(category)},
                                           {std::string(kGtmEventAction), optionalText(action)},
                                           {std::string(kGtmEventLabel), optionalText(label)}};
    for (const auto& [key, value] : universalTrackingParameters()) {
        if (!parameters.contains(key)) parameters.appendUnchecked(key, value);
    }
    send(event, parameters);
}

void QMAGtmTrackingManager::trackFastlaneGtm(const std::string& event, const std::optional<std::string>& category,
                                             const std::optional<std::string>& action,
                                             const QMAGtmParameters& metadata) {
    foundation::dispatchPreconditionOnMain("QMAGtmTrackingManager::trackFastlaneGtm");
    foundation::ValueDictionary parameters{
        {std::string(kGtmEventCategory), category ? foundation::Value(*category) : foundation::Value(nullptr)},
        {std::string(kGtmEventAction), action ? foundation::Value(*action) : foundation::Value(nullptr)}};
    for (const auto& [key, value] : metadata) {
        if (!parameters.contains(key)) parameters.appendUnchecked(key, value);
    }
    for (const auto& [key, value] : universalTrackingParameters()) {
        if (!parameters.contains(key)) parameters.appendUnchecked(key, value);
    }
    send(event, parameters);
}

void QMAGtmTrackingManager::fastlaneButtonClick(const std::string& event, const std::string& label) {
    trackFastlaneGtm(event, std::optional<std::string>("button"), std::optional<std::string>("click"),
                     std::optional<std::string>(label));
}

void QMAGtmTrackingManager::fastlaneCellClick(const std::string& event, const std::string& label) {
    trackFastlaneGtm(event, std::optional<std::string>("cell"), std::optional<std::string>("click"),
                     std::optional<std::string>(label));
}

void QMAGtmTrackingManager::fastlaneButtonClick(const AnalyticsEvent& event) {
    fastlaneButtonClick(event.name(), event.label());
}

void QMAGtmTrackingManager::fastlaneCellClick(const AnalyticsEvent& event) {
    fastlaneCellClick(event.name(), event.label());
}

void QMAGtmTrackingManager::fastlaneCellSwipe(const AnalyticsEvent& event) {
    trackFastlaneGtm(event.name(), std::optional<std::string>("cell"), std::optional<std::string>("swipe"),
                     std::optional<std::string>(event.label()));
}

void QMAGtmTrackingManager::fastlaneButtonClick(const std::string& event, const QMAGtmParameters& metadata) {
    trackFastlaneGtm(event, std::optional<std::string>("button"), std::optional<std::string>("click"), metadata);
}

QMAGtmParameters QMAGtmTrackingManager::universalTrackingParameters() {
    const auto pageType = AnalyticsEvent::currentPageType();
    return {
        {std::string(AnalyticsTags::gtmDeviceModelName), qmcore::machineModel()},
        {std::string(AnalyticsTags::gtmSessionID), AnalyticsEvent::unixEpocheTimeAndRandomAlphanumericAsString()},
        {std::string(AnalyticsTags::gtmVisitorId), AnalyticsEvent::visitorId()},
        {std::string(kGtmClientsideTimestamp), gtmNowInMilliseconds()},
        {std::string(AnalyticsTags::gtmPageType), pageType ? std::string(text(*pageType)) : std::string()},
    };
}

void QMAGtmTrackingManager::send(const std::string& event, const foundation::ValueDictionary& parameters) {
    trackingService_->trackToGtmForEvent(event, parameters);
}

const QMAGtmParameters& QMAGtmTrackingManager::storedPdpGtmParameters() const { return storedPdpGtmParameters_; }
void QMAGtmTrackingManager::setStoredPdpGtmParameters(QMAGtmParameters parameters) {
    storedPdpGtmParameters_ = std::move(parameters);
}
const QMAGtmParameters& QMAGtmTrackingManager::storedSrpGtmParameters() const { return storedSrpGtmParameters_; }
void QMAGtmTrackingManager::setStoredSrpGtmParameters(QMAGtmParameters parameters) {
    storedSrpGtmParameters_ = std::move(parameters);
}
QMAGtmTrackingManagerLeadType QMAGtmTrackingManager::pageLeadType() const { return pageLeadType_; }
void QMAGtmTrackingManager::setPageLeadType(QMAGtmTrackingManagerLeadType leadType) { pageLeadType_ = leadType; }
const std::string& QMAGtmTrackingManager::numberLeads() const { return numberLeads_; }
void QMAGtmTrackingManager::setNumberLeads(std::string numberLeads) { numberLeads_ = std::move(numberLeads); }

}  // namespace quelmoapp
