#pragma once
// The listing detail page's data: obtains the listing (a stored record handed
// in, or an id loaded from the listing service), loads its details, watches
// the stored record and publishes the page's two sections: the pictures, then
// the other sections in their fixed order. Main thread; the listing services
// complete on the main queue.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoDAL/Classes/ListingDatabaseChangeObserver.hpp"
#include "QuelmoDAL/Classes/Services/ListingsService.hpp"

namespace quelmoapp {

class DetailPageDataSource;

enum class DetailPageDataSourceError { listingUnavailable };

class DetailPageDataSourceDelegate {
public:
    virtual ~DetailPageDataSourceDelegate() = default;
    virtual void dataSourceDidUpdateViewModels(DetailPageDataSource& dataSource, const DetailPageSections& viewModels,
                                               const std::shared_ptr<quelmodal::QMDEItem>& forListing) = 0;
    virtual void dataSourceDownloadDidFailWithError(DetailPageDataSource& dataSource,
                                                    DetailPageDataSourceError error) = 0;
    /// A server error (status 500 to 522) or no answer at all: the page stops its spinner and
    /// leaves without an alert.
    virtual void dataSourceDidFailWithServerError(DetailPageDataSource& dataSource) = 0;
};

class DetailPageDataSource : public quelmodal::ListingDatabaseChangeObserverDelegate,
                             public std::enable_shared_from_this<DetailPageDataSource> {
public:
    /// For a listing id: no listing yet, nothing loaded.
    static std::shared_ptr<DetailPageDataSource> create(std::string advId);
    /// For a stored listing, which must have an id.
    static std::shared_ptr<DetailPageDataSource> create(std::shared_ptr<quelmodal::QMDEItem> listing);

    std::shared_ptr<DetailPageDataSourceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DetailPageDataSourceDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& advId() const { return advId_; }
    const std::shared_ptr<quelmodal::QMDEItem>& listing() const { return listing_; }
    quelmodal::ListingContactedType prevContactedType() const { return prevContactedType_; }

    /// Publishes a stored listing at once, then loads its details; without one, loads the
    /// listing by id and then its details. Called once, when the page's view has loaded.
    void downloadListingInformationIfNeeded();
    /// Sets the listing and publishes, loading nothing (state restoration).
    void restoreListing(std::shared_ptr<quelmodal::QMDEItem> listing);
    /// Sets the favourite flag and saves the listing's context; nothing without a listing.
    void updateFavourited(bool value);

    /// Publishes again when the stored listing was contacted through the contact form.
    void listingObserver(quelmodal::ListingDatabaseChangeObserver& observer,
                         const std::vector<std::shared_ptr<quelmodal::QMDEItem>>& listings) override;

    /// The two sections for `listing`: the pictures, then the other sections in their order,
    /// those that do not apply to the listing left out.
    static DetailPageSections buildSections(const std::shared_ptr<quelmodal::QMDEItem>& listing);

    /// The picture row's height for a table `width` wide: three quarters of it on a phone held
    /// upright (compact width, regular height), else width ÷ 21 × 9.
    static uikit::CGFloat imageRowHeight(uikit::CGFloat width, uikit::UIUserInterfaceSizeClass horizontal,
                                         uikit::UIUserInterfaceSizeClass vertical);

private:
    explicit DetailPageDataSource(std::string advId);

    void publish();
    void loadListingDetails();
    void didLoadListingDetails(foundation::Result<quelmodal::ListingItems> loaded);
    void didLoadListing(foundation::Result<quelmodal::ListingItems> loaded);
    /// The first listing of a successful answer; none after reporting a failure or an empty answer.
    std::shared_ptr<quelmodal::QMDEItem> firstListingOrReport(foundation::Result<quelmodal::ListingItems> loaded);
    void classifyLoadingError(const foundation::ErrorPtr& error);
    void reportUnavailable();

    std::weak_ptr<DetailPageDataSourceDelegate> delegate_;
    std::shared_ptr<quelmodal::ListingDetailsService> listingsService_;
    std::shared_ptr<quelmodal::ListingDatabaseChangeObserver> listingChangeObserver_;
    std::string advId_;
    std::shared_ptr<quelmodal::QMDEItem> listing_;
    quelmodal::ListingContactedType prevContactedType_ = quelmodal::ListingContactedType::none;
};

}  // namespace quelmoapp
