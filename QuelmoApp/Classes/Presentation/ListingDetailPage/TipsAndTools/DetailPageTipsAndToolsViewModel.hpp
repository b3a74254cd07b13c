#pragma once
// Tips and tools: six partner and service pages for the listing, each shown by
// offer type (and the mortgage comparison by a remote flag).

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationViewModel.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

class DetailPageTipsAndToolsViewModel final : public DetailPageViewModel, public FinancialAdvisoryIntegration {
public:
    DetailPageTipsAndToolsViewModel(std::shared_ptr<quelmodal::QMDEItem> listing,
                                    std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider);

    const std::shared_ptr<quelmodal::QMDEItem>& listing() const override { return listing_; }
    const std::shared_ptr<quelmodal::QMDFirebaseServiceInterface>& firebaseProvider() const override {
        return firebaseProvider_;
    }
    std::shared_ptr<DetailPageTableViewCell> tableViewCellForRowAt(uikit::UITableView& tableView,
                                                                   const uikit::IndexPath& indexPath) override;

    // Each link is built anew from the localized base address; none when that forms no URL.
    std::optional<foundation::URL> municipalityGuideURL() const;
    std::optional<foundation::URL> rentalDepositURL() const;
    std::optional<foundation::URL> movingHelpURL() const;
    std::optional<foundation::URL> debtCollectionURL() const;
    /// The listing id goes into the localized format as one path segment, percent-encoded.
    std::optional<foundation::URL> propertyValuationURL() const;
    std::optional<foundation::URL> moneyParkURL() const override;

    bool shouldHideRentalDeposit() const { return !isRent(); }
    bool shouldHideDebtCollection() const { return !isRent(); }
    bool shouldHidePropertyValuation() const { return isRent(); }

private:
    bool isRent() const { return listing_->offerType() == quelmodal::ListingOfferType::rent; }
    std::string offerWord() const { return isRent() ? "rent" : "buy"; }
    static const std::string& languageCode();

    std::shared_ptr<quelmodal::QMDEItem> listing_;
    std::shared_ptr<quelmodal::QMDFirebaseServiceInterface> firebaseProvider_;
};

}  // namespace quelmoapp
