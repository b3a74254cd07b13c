#pragma once
// The event builders of the listing detail page, of the links and pushes
// that open one from outside, and of the store-review prompt.

#include <optional>
#include <string>

#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics.hpp"

namespace quelmoapp {

/// The campaign fields of a detail-page link; made only for a link whose last path piece,
/// if it has one, is all digits (the listing id).
struct DeepLinkURLComponents {
    std::optional<std::string> source;
    std::optional<std::string> medium;
    std::optional<std::string> campaign;
    std::optional<std::string> subscriptionID;

    static std::optional<DeepLinkURLComponents> create(const foundation::URL& url);
};

namespace QMAnalytics::DetailPage {

enum class MortgageComparisonSection { mainInformation, tipsAndTools };

AnalyticsEvent screen(const quelmodal::QMDEItem& listing, bool featureTranslate);
AnalyticsEvent navigateBack(const quelmodal::QMDEItem& listing);
AnalyticsEvent listingFavourited(const quelmodal::QMDEItem& listing);
AnalyticsEvent listingUnfavourited(const quelmodal::QMDEItem& listing);
/// Offered only for a listing with an object address.
AnalyticsEvent tapOnShare(const quelmodal::QMDEItem& listing);
AnalyticsEvent openImageGallery(const quelmodal::QMDEItem& listing);
AnalyticsEvent closeImageGallery(const quelmodal::QMDEItem& listing);
AnalyticsEvent swipeImage(const quelmodal::QMDEItem& listing, AnalyticsEvent::InteractionContainer interactionContainer,
                          AnalyticsEvent::InteractionGoal interactionGoal,
                          AnalyticsEvent::InteractionElement interactionElement);
AnalyticsEvent rotateGallery(const quelmodal::QMDEItem& listing, AnalyticsEvent::InteractionElement interactionElement);
AnalyticsEvent swipePreviousImage(const quelmodal::QMDEItem& listing, std::int64_t currentImageIndex,
                                  std::int64_t totalImageCount);
AnalyticsEvent swipeNextImage(const quelmodal::QMDEItem& listing, std::int64_t currentImageIndex,
                              std::int64_t totalImageCount);
AnalyticsEvent tapOnVirtualTour(const quelmodal::QMDEItem& listing, const std::string& virtualTourUrl);
AnalyticsEvent featuresAndFurnishingsShowMore(const quelmodal::QMDEItem& listing);
AnalyticsEvent featuresAndFurnishingsShowLess(const quelmodal::QMDEItem& listing);
AnalyticsEvent descriptionShowMore(const quelmodal::QMDEItem& listing);
AnalyticsEvent descriptionShowLess(const quelmodal::QMDEItem& listing);
AnalyticsEvent translateDescription(const quelmodal::QMDEItem& listing);

AnalyticsEvent tapOnMessage(const quelmodal::QMDEItem& listing);
AnalyticsEvent cancelMessage(const quelmodal::QMDEItem& listing);
/// No offer type, unlike the other listing events.
AnalyticsEvent phoneNumberCalled(const quelmodal::QMDEItem& listing, bool isCTA);
AnalyticsEvent viewingPhoneNumberCalled(const quelmodal::QMDEItem& listing, bool isCTA);
AnalyticsEvent contactFormLeadSent(const quelmodal::QMDEItem& listing,
                                   AnalyticsEvent::InteractionContainer interactionContainer,
                                   const std::string& techLeadId, const std::string& sellerLeadAnalyticsValue);
AnalyticsEvent surveyListing(const quelmodal::QMDEItem& listing);
AnalyticsEvent fraudDetectionReportListing(const quelmodal::QMDEItem& listing);

AnalyticsEvent showOnMap(const quelmodal::QMDEItem& listing);
AnalyticsEvent ppaListing(const quelmodal::QMDEItem& listing);
AnalyticsEvent tapOnMoneyParkComparison(const quelmodal::QMDEItem& listing, MortgageComparisonSection section);
AnalyticsEvent tapOnRentalDeposit(const quelmodal::QMDEItem& listing);
AnalyticsEvent tapOnMovingCleaningComparison(const quelmodal::QMDEItem& listing);
AnalyticsEvent tapOnDebtCollection(const quelmodal::QMDEItem& listing);
AnalyticsEvent tapOnTaxesOverview(const quelmodal::QMDEItem& listing);
AnalyticsEvent tapOnMarketValueCheck(const quelmodal::QMDEItem& listing);

AnalyticsEvent push(const std::string& subscriptionId, const std::string& notificationId, const std::string& listingId);
AnalyticsEvent ulPdpAlertUtm(const std::string& source, const std::string& medium, const std::string& campaign,
                             const std::string& subscriptionID);
AnalyticsEvent ulPdpUtm(const std::string& source, const std::string& medium, const std::string& campaign);
AnalyticsEvent ulPdp();
/// "open_alert", "open_campaign" or "open_dl" after the link's campaign fields; none for a
/// link that is not a detail-page link.
std::optional<AnalyticsEvent> dlAppOpen(const foundation::URL& url);
/// The store-review request.
AnalyticsEvent requestReview();

}  // namespace QMAnalytics::DetailPage

}  // namespace quelmoapp
