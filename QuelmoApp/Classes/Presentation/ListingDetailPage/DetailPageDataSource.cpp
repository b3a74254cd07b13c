/*
 * Loads one listing and turns it into the view models the detail page shows. A stored listing is
 * published at once and a bare id is looked up first, but both paths meet in loadListingDetails,
 * whose answer replaces listing_, starts the change observer and publishes. Both kinds of answer
 * pass through firstListingOrReport, which reports failures to the delegate. listing_ is the
 * shared state: publishing, favouriting and observing do nothing while it is null. The delegate is
 * held weakly and has to be set before loading starts, since results without one are dropped.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageDataSource.hpp"

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/AdNumberAndObjectRef/DetailPageObjectRefViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Advertiser/DetailPageAdvertiserViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Attachments/DetailPageAttachmentsViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Costs/DetailPageCostsViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DescriptionSection/DetailPageDescriptionViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FeaturesAndFurnishing/DetailPageFeaturesAndFurnishingViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FraudDetection/DetailPageFraudDetectionViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Map/DetailPageMapViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PPA/DetailPagePPAViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/DetailPageSpotlightViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Survey/DetailPageSurveyViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/TipsAndTools/DetailPageTipsAndToolsViewModel.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {

std::shared_ptr<quelmodal::QMDListingDataMapper> objectServiceListingMapper() {
    return std::make_shared<quelmodal::QMDListingDataMapper>(
        quelmodal::QMDServiceFactory::objectService()->managedObjectContext());
}

std::shared_ptr<qmnetwork::QMSession> defaultConfigurationSession() {
    return std::make_shared<qmnetwork::URLSessionQMSession>(
        foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration()));
}

// Status 500 to 522, or no HTTP answer at all (-1).
bool isServerOrConnectionError(const foundation::ErrorPtr& error) {
    auto http = std::dynamic_pointer_cast<const qmutils::HttpError>(error);
    // A null error or one of another type fails the cast and counts as no server error, so
    // classifyLoadingError reports the listing as unavailable.
    if (!http) return false;
    const auto status = http->statusCode();
    // Both bounds are included: 500 and 522 match, while 404, 499 and 523 do not.
    return status == -1 || (status >= 500 && status <= 522);
}

}  // namespace

DetailPageDataSource::DetailPageDataSource(std::string advId)
    : listingsService_(
          quelmodal::ListingDetailsService::create(objectServiceListingMapper(), defaultConfigurationSession())),
      listingChangeObserver_(
          quelmodal::ListingDatabaseChangeObserver::create(std::make_shared<quelmodal::ListingStore>())),
      advId_(std::move(advId)) {}

std::shared_ptr<DetailPageDataSource> DetailPageDataSource::create(std::string advId) {
    // The constructor is private, so std::make_shared cannot reach it. The object must still be
    // owned by a shared_ptr from the start, because the loads call shared_from_this and
    // weak_from_this.
    return std::shared_ptr<DetailPageDataSource>(new DetailPageDataSource(std::move(advId)));
}

std::shared_ptr<DetailPageDataSource> DetailPageDataSource::create(std::shared_ptr<quelmodal::QMDEItem> listing) {
    // Checked before the id is dereferenced below. A listing without an id could not be used for
    // the details request, so this is treated as a programming error and not reported to the
    // delegate.
    if (!listing || !listing->advID()) foundation::fatalError("DetailPageDataSource: the listing has no id");
    auto dataSource = create(*listing->advID());
    dataSource->listing_ = std::move(listing);
    return dataSource;
}

void DetailPageDataSource::downloadListingInformationIfNeeded() {
    foundation::dispatchPreconditionOnMain("DetailPageDataSource::downloadListingInformationIfNeeded");
    if (listing_) {
        // Shows the stored data while the details are under way; didLoadListingDetails publishes a
        // second time with the fuller listing.
        publish();
        loadListingDetails();
        return;
    }
    auto service = quelmodal::ListingsService::create(objectServiceListingMapper(), defaultConfigurationSession());
    // The page waits for this answer: the load by id keeps the data source until it arrives.
    service->loadListings({advId_}, [self = shared_from_this()](foundation::Result<quelmodal::ListingItems> loaded) {
        self->didLoadListing(std::move(loaded));
    });
}

// Reporting happens in here, so a caller that gets null just returns; reporting again would tell
// the page twice. Of an answer with several listings only the first is used.
std::shared_ptr<quelmodal::QMDEItem> DetailPageDataSource::firstListingOrReport(
    foundation::Result<quelmodal::ListingItems> loaded) {
    if (!loaded) {
        classifyLoadingError(loaded.error());
        return nullptr;
    }
    if (loaded.value().empty()) {
        reportUnavailable();
        return nullptr;
    }
    return loaded.value().front();
}

void DetailPageDataSource::didLoadListing(foundation::Result<quelmodal::ListingItems> loaded) {
    auto listing = firstListingOrReport(std::move(loaded));
    if (!listing) return;
    // Nothing is published at this point: a page opened by id gets its first sections when the
    // details arrive.
    listing_ = std::move(listing);
    loadListingDetails();
}

void DetailPageDataSource::loadListingDetails() {
    // A page closed while loading drops the answer.
    std::weak_ptr<DetailPageDataSource> weakSelf = shared_from_this();
    listingsService_->loadListingDetails(advId_, [weakSelf](foundation::Result<quelmodal::ListingItems> loaded) {
        if (auto self = weakSelf.lock()) self->didLoadListingDetails(std::move(loaded));
    });
}

void DetailPageDataSource::didLoadListingDetails(foundation::Result<quelmodal::ListingItems> loaded) {
    auto listing = firstListingOrReport(std::move(loaded));
    if (!listing) return;
    listing_ = std::move(listing);
    listing_->setHasSeen(true);
    // The baseline for listingObserver. It is taken before the observer gets its delegate, so that
    // a change is compared with the type just loaded and not with the initial none.
    prevContactedType_ = listing_->contactedType();
    // Passed as a weak pointer because this object owns the observer; a strong one would form a
    // cycle that keeps both alive.
    listingChangeObserver_->setDelegate(weak_from_this());
    publish();
}

// Splits failures into the two the page handles differently. A status of 503 or -1 goes to
// dataSourceDidFailWithServerError, while 404 ends as listingUnavailable, the same outcome as an
// empty answer.
void DetailPageDataSource::classifyLoadingError(const foundation::ErrorPtr& error) {
    if (isServerOrConnectionError(error)) {
        if (auto page = delegate()) page->dataSourceDidFailWithServerError(*this);
        return;
    }
    reportUnavailable();
}

void DetailPageDataSource::reportUnavailable() {
    if (auto page = delegate())
        page->dataSourceDownloadDidFailWithError(*this, DetailPageDataSourceError::listingUnavailable);
}

void DetailPageDataSource::publish() {
    auto page = delegate();
    if (!page || !listing_) return;
    // The local copy makes sure that the sections and the listing passed beside them belong
    // together, and keeps that listing alive even if the page replaces listing_ during the
    // callback.
    const auto listing = listing_;
    page->dataSourceDidUpdateViewModels(*this, buildSections(listing), listing);
}

void DetailPageDataSource::restoreListing(std::shared_ptr<quelmodal::QMDEItem> listing) {
    foundation::dispatchPreconditionOnMain("DetailPageDataSource::restoreListing");
    // A null listing clears the current one, and publish then returns without telling the page.
    listing_ = std::move(listing);
    publish();
}

void DetailPageDataSource::updateFavourited(bool value) {
    foundation::dispatchPreconditionOnMain("DetailPageDataSource::updateFavourited");
    if (!listing_) return;
    listing_->setIsFavourited(value);
    quelmodal::saveContext(listing_->managedObjectContext());
}

void DetailPageDataSource::listingObserver(quelmodal::ListingDatabaseChangeObserver&,
                                           const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings) {
    if (!listing_) return;
    // The same record can arrive as another object, so a failed pointer match is followed by a
    // comparison of object ids. Null entries are skipped.
    const bool includesListing = std::find(listings.begin(), listings.end(), listing_) != listings.end() ||
                                 std::any_of(listings.begin(), listings.end(), [this](const auto& changed) {
                                     return changed && changed->objectID() == listing_->objectID();
                                 });
    if (!includesListing) return;
    // The type is not remembered here: while it stays 2, every change of the listing publishes.
    const auto type = listing_->contactedType();
    // Only a move to mail since the details were loaded counts. From none to mail publishes; a
    // listing that was already mail at that time does not, nor does a change to another type.
    if (type != prevContactedType_ && type == quelmodal::ListingContactedType::mail) publish();
}

// The order of the pushes is the order on the page. Five information rows are always added:
// contacted state, map, main information, tips and tools, and object reference. The nine built
// through create may be missing, so the section holds between 5 and 14 rows.
DetailPageSections DetailPageDataSource::buildSections(const std::shared_ptr<quelmodal::QMDEItem>& listing) {
    std::vector<DetailPageViewModelPtr> information;
    information.push_back(std::make_shared<DetailPageContactedViewModel>(listing));
    information.push_back(std::make_shared<DetailPageMapViewModel>(
        listing, std::make_shared<UIApplicationURLOpener>(uikit::UIApplication::sharedApplication())));
    information.push_back(std::make_shared<DetailPageMainInformationViewModel>(
        std::string(DetailPageMainInformationViewModel::displayedSquareMeterSign),
        std::string(DetailPageMainInformationViewModel::displayedCubicMeterSign), listing,
        QMAFirebase::sharedInstance()));
    // A create that does not apply to the listing returns null. Dropping it here keeps null view
    // models out of the list handed to the page.
    const auto addPresent = [&information](DetailPageViewModelPtr viewModel) {
        if (viewModel) information.push_back(std::move(viewModel));
    };
    addPresent(DetailPageCostsViewModel::create(listing));
    addPresent(DetailPageFeaturesAndFurnishingViewModel::create(listing));
    addPresent(DetailPageDescriptionViewModel::create(listing));
    addPresent(DetailPageAttachmentsViewModel::create(listing));
    addPresent(DetailPageSurveyViewModel::create(listing));
    addPresent(DetailPageAdvertiserViewModel::create(listing));
    addPresent(DetailPageSpotlightViewModel::create(listing));
    information.push_back(std::make_shared<DetailPageTipsAndToolsViewModel>(listing, QMAFirebase::sharedInstance()));
    addPresent(DetailPagePPAViewModel::create(listing));
    addPresent(DetailPageFraudDetectionViewModel::create(listing));
    information.push_back(std::make_shared<DetailPageObjectRefViewModel>(listing));
    DetailPageSections sections;
    // The pictures form a section of their own with a single row, at index 0; the information rows
    // follow at index 1.
    sections.push_back({std::make_shared<DetailPageImageViewModel>(listing)});
    sections.push_back(std::move(information));
    return sections;
}

uikit::CGFloat DetailPageDataSource::imageRowHeight(uikit::CGFloat width, uikit::UIUserInterfaceSizeClass horizontal,
                                                    uikit::UIUserInterfaceSizeClass vertical) {
    // At a width of 420 this gives 315 for compact by regular and 180 for every other combination,
    // including a phone on its side where both classes are compact.
    if (horizontal == uikit::UIUserInterfaceSizeClass::compact && vertical == uikit::UIUserInterfaceSizeClass::regular)
        return width * 0.25 * 3;
    return width / 21 * 9;
}

}  // namespace quelmoapp
