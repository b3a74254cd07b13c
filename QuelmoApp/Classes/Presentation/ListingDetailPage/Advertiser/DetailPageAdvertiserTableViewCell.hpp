/*
 * Declares the table row for the advertiser and the outlets it is filled through. configureCell
 * takes the view model, keeps it and writes its values into the outlets; phoneButtonTapped later
 * turns a button press into a phoneType for the page.
 */
#pragma once
// The advertiser row: logo, quality badge, names and address, the viewing
// part and the contact part; both numbers are buttons that ask the page to dial.

#include <memory>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Advertiser/DetailPageAdvertiserViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageViewModel.hpp"

namespace quelmoapp {

class DetailPageAdvertiserTableViewCell final : public DetailPageTableViewCell {
public:
    using phoneType = DetailPageAdvertiserPhoneType;
    /// The box the logo is fitted into.
    static constexpr uikit::CGSize agencyImageSize{86, 48};

    using DetailPageTableViewCell::DetailPageTableViewCell;

    void configureCell(const DetailPageViewModelPtr& with) override;
    // Action of both phone buttons; the sender must be one of this cell's two button outlets, as
    // anything else ends in a fatal error.
    void phoneButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);

    // Set by the nib builder and held weakly, because the view hierarchy owns the views.
    std::weak_ptr<uikit::UIStackView> agencyDetailsStackView;
    std::weak_ptr<uikit::UIImageView> agencyLogoImageView;
    std::weak_ptr<uikit::UIView> qualityPartnerBadgeView;
    std::weak_ptr<uikit::UILabel> agencyLegalNameLabel;
    std::weak_ptr<uikit::UILabel> agencyNameLabel;
    std::weak_ptr<uikit::UILabel> agencyStreetLabel;
    std::weak_ptr<uikit::UILabel> agencyCityLabel;
    std::weak_ptr<uikit::UILabel> viewingDescriptionLabel;
    std::weak_ptr<uikit::UILabel> viewingContactPersonNameLabel;
    std::weak_ptr<uikit::UIButton> viewingContactPhoneNumberButton;
    std::weak_ptr<uikit::UILabel> viewingLabel;
    std::weak_ptr<uikit::UIStackView> viewingContactSectionStackView;
    std::weak_ptr<uikit::UILabel> advertiserLabel;
    std::weak_ptr<uikit::UIStackView> advertiserInfoStackView;
    std::weak_ptr<uikit::UILabel> telefonContactLabel;
    std::weak_ptr<uikit::UILabel> contactPersonNameLabel;
    std::weak_ptr<uikit::UIButton> contactPersonPhoneNumberButton;
    std::weak_ptr<uikit::UIStackView> contactSectionStackView;
    // Null until the first configureCell, then the model of the latest one. The delegate gets the
    // cell on a tap and can read the listing's data from here.
    const std::shared_ptr<DetailPageAdvertiserViewModel>& model() const { return model_; }

private:
    std::shared_ptr<DetailPageAdvertiserViewModel> model_;
};

void registerDetailPageAdvertiserTableViewCellNib();

}  // namespace quelmoapp
