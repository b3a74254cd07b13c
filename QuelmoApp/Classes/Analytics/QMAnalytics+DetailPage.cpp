#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"

#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoApp/Classes/Analytics/TrackingValues.hpp"
#include "QuelmoApp/Classes/Presentation/Views/SellerLeadStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

namespace {

using Name = AnalyticsEvent::Name;
using Container = AnalyticsEvent::InteractionContainer;
using Goal = AnalyticsEvent::InteractionGoal;
using Element = AnalyticsEvent::InteractionElement;
using Arguments = AnalyticsEvent::Arguments;
namespace values = TrackingValues;

/// The interaction with the listing basics: its offer type and identifier.
Arguments basics(const quelmodal::QMDEItem& listing, std::optional<Container> container, std::optional<Goal> goal,
                 std::optional<Element> element) {
    return {.interactionContainer = container,
            .interactionGoal = goal,
            .interactionElement = element,
            .offerType = values::offerType(listing),
            .listingId = listing.advID()};
}

/// The listing facts: remote viewing, postcode and promotion level.
void addFacts(Arguments& arguments, const quelmodal::QMDEItem& listing) {
    arguments.listingViewing = values::listingViewing(listing);
    arguments.listingZip = listing.zip();
    arguments.listingType = values::listingType(listing.topListingType());
}

AnalyticsEvent listingEvent(Name name, const quelmodal::QMDEItem& listing, Container container, Goal goal,
                            Element element) {
    return AnalyticsEvent(name, basics(listing, container, goal, element));
}

AnalyticsEvent imageStrip(const quelmodal::QMDEItem& listing, Goal goal, Element element, std::int64_t current,
                          std::int64_t total) {
    auto arguments = basics(listing, Container::imageGalleryInPage, goal, element);
    arguments.interactionDetail = std::to_string(current) + "_" + std::to_string(total);
    return AnalyticsEvent(Name::imageGallery, arguments);
}

AnalyticsEvent phoneCall(const quelmodal::QMDEItem& listing, bool isCTA, AnalyticsEvent::PhoneCallType type) {
    Arguments arguments{.interactionElement = isCTA ? Element::cta : Element::number,
                        .listingId = listing.advID(),
                        .phoneCallType = type};
    addFacts(arguments, listing);
    return AnalyticsEvent(Name::phonecall, arguments);
}

/// A link opening with its source, the inactive time and the mode read now.
Arguments opening(AnalyticsEvent::AppSource source) {
    return {.appSource = source, .inactiveTime = QMAnalytics::inactiveTime(), .mode = QMAnalytics::mode()};
}

}  // namespace

std::optional<DeepLinkURLComponents> DeepLinkURLComponents::create(const foundation::URL& url) {
    auto components = foundation::URLComponents::create(url.absoluteString());
    if (!components) return std::nullopt;
    const std::string path = components->path();
    std::string last;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) last = path.substr(start, end - start);
        start = end + 1;
    }
    for (char c : last) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    DeepLinkURLComponents result;
    auto firstValue = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& item : components->queryItems().value_or(std::vector<foundation::URLQueryItem>{})) {
            if (item.name == name) return item.value;
        }
        return std::nullopt;
    };
    result.source = firstValue("utm_source");
    result.medium = firstValue("utm_medium");
    result.campaign = firstValue("utm_campaign");
    result.subscriptionID = firstValue("subscriptionId");
    return result;
}

namespace QMAnalytics::DetailPage {

AnalyticsEvent screen(const quelmodal::QMDEItem& listing, bool featureTranslate) {
    auto arguments = basics(listing, std::nullopt, std::nullopt, std::nullopt);
    addFacts(arguments, listing);
    arguments.listingCategories = listing.secondaryObjectCategory();
    arguments.listingPictureCount = std::to_string(listing.images().size());
    if (listing.isOffline()) arguments.listingStatus = AnalyticsEvent::ListingStatus::removed;
    arguments.featureTranslate = featureTranslate;
    return AnalyticsEvent(Name::screenPdp, arguments);
}

AnalyticsEvent navigateBack(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::interaction, listing, Container::navigationBar, Goal::goBack, Element::tapButton);
}
AnalyticsEvent listingFavourited(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::favourites, listing, Container::navigationBar, Goal::addToFavourites, Element::tapIcon);
}
AnalyticsEvent listingUnfavourited(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::favourites, listing, Container::navigationBar, Goal::removeFromFavourites,
                        Element::tapIcon);
}

AnalyticsEvent tapOnShare(const quelmodal::QMDEItem& listing) {
    auto arguments = basics(listing, Container::navigationBar, Goal::sharePdp, Element::tapIcon);
    arguments.contentType = AnalyticsEvent::PageType::pdp;
    arguments.itemId = listing.advID();
    if (auto url = listing.objectURL()) arguments.targetUrl = url->absoluteString();
    return AnalyticsEvent(Name::share, arguments);
}

AnalyticsEvent openImageGallery(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::imageGallery, listing, Container::imageGalleryInPage, Goal::openFullScreenGallery,
                        Element::tapImage);
}
AnalyticsEvent closeImageGallery(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::imageGallery, listing, Container::imageGalleryFullScreen, Goal::closeFullScreenGallery,
                        Element::tapIcon);
}
AnalyticsEvent swipeImage(const quelmodal::QMDEItem& listing, Container interactionContainer, Goal interactionGoal,
                          Element interactionElement) {
    return listingEvent(Name::imageGallery, listing, interactionContainer, interactionGoal, interactionElement);
}
AnalyticsEvent rotateGallery(const quelmodal::QMDEItem& listing, Element interactionElement) {
    return listingEvent(Name::imageGallery, listing, Container::imageGalleryFullScreen, Goal::rotateImage,
                        interactionElement);
}
AnalyticsEvent swipePreviousImage(const quelmodal::QMDEItem& listing, std::int64_t currentImageIndex,
                                  std::int64_t totalImageCount) {
    return imageStrip(listing, Goal::openPreviousImage, Element::swipeImageRight, currentImageIndex, totalImageCount);
}
AnalyticsEvent swipeNextImage(const quelmodal::QMDEItem& listing, std::int64_t currentImageIndex,
                              std::int64_t totalImageCount) {
    return imageStrip(listing, Goal::openNextImage, Element::swipeImageLeft, currentImageIndex, totalImageCount);
}

AnalyticsEvent tapOnVirtualTour(const quelmodal::QMDEItem& listing, const std::string& virtualTourUrl) {
    auto arguments = basics(listing, Container::imageGallery, Goal::virtualTour, Element::tapButton);
    arguments.targetUrl = virtualTourUrl;
    return AnalyticsEvent(Name::navigate, arguments);
}

AnalyticsEvent featuresAndFurnishingsShowMore(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::expand, listing, Container::features, Goal::showMore, Element::tapButton);
}
AnalyticsEvent featuresAndFurnishingsShowLess(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::expand, listing, Container::features, Goal::showLess, Element::tapButton);
}
AnalyticsEvent descriptionShowMore(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::expand, listing, Container::description, Goal::showMore, Element::tapButton);
}
AnalyticsEvent descriptionShowLess(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::expand, listing, Container::description, Goal::showLess, Element::tapButton);
}
AnalyticsEvent translateDescription(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::interaction, listing, Container::targetLanguage, Goal::translateDescription,
                        Element::tapButton);
}

AnalyticsEvent tapOnMessage(const quelmodal::QMDEItem& listing) {
    auto arguments = basics(listing, Container::stickyButton, Goal::openMessage, Element::tapCTA);
    const bool seller = SellerLeadStore(foundation::UserDefaults::standardUserDefaults())
                            .shouldSellerLeadViewBeVisible(listing.offerType());
    arguments.interactionDetail = seller ? "seller" : "";
    return AnalyticsEvent(Name::interaction, arguments);
}
AnalyticsEvent cancelMessage(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::interaction, listing, Container::navigationBar, Goal::cancelMessage, Element::tapButton);
}
AnalyticsEvent phoneNumberCalled(const quelmodal::QMDEItem& listing, bool isCTA) {
    return phoneCall(listing, isCTA, AnalyticsEvent::PhoneCallType::listerPhone);
}
AnalyticsEvent viewingPhoneNumberCalled(const quelmodal::QMDEItem& listing, bool isCTA) {
    return phoneCall(listing, isCTA, AnalyticsEvent::PhoneCallType::viewingPhone);
}
AnalyticsEvent contactFormLeadSent(const quelmodal::QMDEItem& listing, Container interactionContainer,
                                   const std::string& techLeadId, const std::string& sellerLeadAnalyticsValue) {
    auto arguments = basics(listing, interactionContainer, std::nullopt, std::nullopt);
    arguments.techLeadId = techLeadId;
    addFacts(arguments, listing);
    arguments.seller = sellerLeadAnalyticsValue;
    return AnalyticsEvent(Name::lead, arguments);
}
AnalyticsEvent surveyListing(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::interaction, listing, Container::contact, Goal::surveyListing, Element::tapButton);
}
AnalyticsEvent fraudDetectionReportListing(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::interaction, listing, Container::contact, Goal::reportListing, Element::tapButton);
}

AnalyticsEvent showOnMap(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::navigate, listing, Container::address, Goal::externalMap, Element::tapLink);
}
AnalyticsEvent ppaListing(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::navigate, listing, Container::ppaPromo, Goal::insertion, Element::tapLink);
}
AnalyticsEvent tapOnMoneyParkComparison(const quelmodal::QMDEItem& listing, MortgageComparisonSection section) {
    const bool mainInformation = section == MortgageComparisonSection::mainInformation;
    return listingEvent(Name::navigate, listing, mainInformation ? Container::mainInfo : Container::tips,
                        Goal::mortgageCalculatorMP, mainInformation ? Element::tapButton : Element::tapLink);
}
AnalyticsEvent tapOnRentalDeposit(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::navigate, listing, Container::tips, Goal::rentalDepositAlternative, Element::tapLink);
}
AnalyticsEvent tapOnMovingCleaningComparison(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::navigate, listing, Container::tips, Goal::movingCleaningQuotes, Element::tapLink);
}
AnalyticsEvent tapOnDebtCollection(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::navigate, listing, Container::tips, Goal::orderDebtCollectionRegister, Element::tapLink);
}
AnalyticsEvent tapOnTaxesOverview(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::navigate, listing, Container::tips, Goal::locationDemographyTaxesOverview,
                        Element::tapLink);
}
AnalyticsEvent tapOnMarketValueCheck(const quelmodal::QMDEItem& listing) {
    return listingEvent(Name::navigate, listing, Container::tips, Goal::marketValueLocationCheck, Element::tapLink);
}

AnalyticsEvent push(const std::string& subscriptionId, const std::string& notificationId,
                    const std::string& listingId) {
    auto arguments = opening(AnalyticsEvent::AppSource::push);
    arguments.listingId = listingId;
    arguments.subscriptionId = subscriptionId;
    arguments.notificationId = notificationId;
    return AnalyticsEvent(Name::openPush, arguments);
}

AnalyticsEvent ulPdpAlertUtm(const std::string& source, const std::string& medium, const std::string& campaign,
                             const std::string& subscriptionID) {
    auto arguments = opening(AnalyticsEvent::AppSource::alerts);
    arguments.subscriptionId = subscriptionID;
    arguments.source = source;
    arguments.medium = medium;
    arguments.campaign = campaign;
    return AnalyticsEvent(Name::openAlert, arguments);
}

AnalyticsEvent ulPdpUtm(const std::string& source, const std::string& medium, const std::string& campaign) {
    auto arguments = opening(AnalyticsEvent::AppSource::campaign);
    arguments.source = source;
    arguments.medium = medium;
    arguments.campaign = campaign;
    return AnalyticsEvent(Name::openCampaign, arguments);
}

AnalyticsEvent ulPdp() { return AnalyticsEvent(Name::openDl, opening(AnalyticsEvent::AppSource::dl)); }

std::optional<AnalyticsEvent> dlAppOpen(const foundation::URL& url) {
    auto components = DeepLinkURLComponents::create(url);
    if (!components) return std::nullopt;
    if (components->source && components->medium && components->campaign) {
        if (components->subscriptionID) {
            return ulPdpAlertUtm(*components->source, *components->medium, *components->campaign,
                                 *components->subscriptionID);
        }
        return ulPdpUtm(*components->source, *components->medium, *components->campaign);
    }
    return ulPdp();
}

AnalyticsEvent requestReview() { return AnalyticsEvent(Name::requestReview); }

}  // namespace QMAnalytics::DetailPage

}  // namespace quelmoapp
