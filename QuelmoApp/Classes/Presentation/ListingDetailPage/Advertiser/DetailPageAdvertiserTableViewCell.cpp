/*
 * Fills the advertiser row from its view model, reports taps on its two phone buttons and builds
 * the row's views in code. The registered builder nests labels, logo and buttons in stacks and
 * stores them in the cell's weak outlets, which has to be done before configureCell looks those
 * outlets up. The logo arrives through a callback that holds the cell weakly. A tap on either
 * button reaches phoneButtonTapped, which tells the kind of number from the sender and passes it
 * to the delegate.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Advertiser/DetailPageAdvertiserTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// One string serves as the nib's registered name, the argument the cell is constructed with and
// the name handed along with each outlet lookup, so these stay in step.
constexpr std::string_view advertiserCellName = "DetailPageAdvertiserTableViewCell";

template <class T>
std::shared_ptr<T> advertiserOutlet(const std::weak_ptr<T>& outlet) {
    return detailpagelinks::requireOutlet(outlet, advertiserCellName);
}
}  // namespace

void DetailPageAdvertiserTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageAdvertiserViewModel>(with);
    model_ = model;
    // Covers the heading and the info stack only; the viewing and contact parts are decided
    // separately below. A listing with just a contact phone therefore still gets a row, without
    // the heading and address block.
    const bool hideAdvertiser = model->shouldHideAdvertiserSection();
    advertiserOutlet(advertiserLabel)->setHidden(hideAdvertiser);
    advertiserOutlet(advertiserInfoStackView)->setHidden(hideAdvertiser);
    advertiserOutlet(agencyLegalNameLabel)->setText(model->advertiserLegalName());
    advertiserOutlet(agencyNameLabel)->setText(model->advertiserName());
    advertiserOutlet(agencyStreetLabel)->setText(model->street());
    advertiserOutlet(agencyCityLabel)->setText(model->postcodeAndCity());
    // Weak, so that a pending download does not keep a discarded cell alive. The callback locks it
    // again and gives up if the cell or its logo view is gone.
    std::weak_ptr<DetailPageAdvertiserTableViewCell> weakCell =
        std::static_pointer_cast<DetailPageAdvertiserTableViewCell>(sharedView());
    // Without a logo address the callback runs before this call returns, with no image, so it must
    // not rely on anything set further down. The captured model stays alive until the callback is
    // released.
    model->downloadAgencyImage(agencyImageSize, [weakCell, model](uikit::UIImagePtr image) {
        auto cell = weakCell.lock();
        if (!cell) return;
        auto logo = cell->agencyLogoImageView.lock();
        if (!logo) return;
        logo->setContentMode(model->isQualityPartner() ? uikit::UIViewContentMode::scaleAspectFit
                                                       : uikit::UIViewContentMode::left);
        logo->setImage(image);
        logo->setHidden(!image);
        // The badge sits in the same stack as the logo, so a quality partner without a logo keeps
        // the stack visible. It is hidden only when there is neither an image nor a badge to show.
        if (auto details = cell->agencyDetailsStackView.lock()) details->setHidden(!image && !model->isQualityPartner());
    });
    advertiserOutlet(qualityPartnerBadgeView)->setHidden(!model->isQualityPartner());
    // The heading follows the note, while the contact block below follows the phone number; the
    // two are shown or hidden independently.
    advertiserOutlet(viewingLabel)->setHidden(!model->viewingNote());
    advertiserOutlet(viewingDescriptionLabel)->setText(model->viewingNote());
    // Empty also when the viewing number merely repeats the contact number, so the same number is
    // not offered twice. The block holds the person's name too, which is thus hidden along with
    // the button.
    const auto viewingPhone = model->viewingContactPersonPhoneNumber();
    advertiserOutlet(viewingContactSectionStackView)->setHidden(!viewingPhone);
    advertiserOutlet(viewingContactPersonNameLabel)->setText(model->viewingContactPersonName());
    auto viewingButton = advertiserOutlet(viewingContactPhoneNumberButton);
    viewingButton->setTitle(viewingPhone, uikit::UIControlStateNormal);
    viewingButton->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    advertiserOutlet(contactPersonNameLabel)->setText(model->contactPersonName());
    // Read once and used for both the title and the visibility, so the button and its block agree.
    // Without a number the contact heading and name disappear as well, since they lie in the same
    // stack.
    const auto contactPhone = model->contactPersonPhoneNumber();
    auto contactButton = advertiserOutlet(contactPersonPhoneNumberButton);
    contactButton->setTitle(contactPhone, uikit::UIControlStateNormal);
    contactButton->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    advertiserOutlet(contactSectionStackView)->setHidden(!contactPhone);
}

void DetailPageAdvertiserTableViewCell::phoneButtonTapped(const std::shared_ptr<foundation::NSObject>& sender) {
    const auto tapped = std::dynamic_pointer_cast<uikit::UIButton>(sender);
    // Both buttons share this action, so the sender is compared with each outlet. The null test on
    // the sender matters: an expired outlet locks to null and would otherwise equal a sender that
    // is not a button.
    std::optional<phoneType> type;
    if (tapped && tapped == contactPersonPhoneNumberButton.lock()) type = phoneType::contactPerson;
    if (tapped && tapped == viewingContactPhoneNumberButton.lock()) type = phoneType::viewing;
    // The type is dereferenced below, so a sender that matches neither button must not get past
    // this point.
    if (!type) foundation::fatalError("Unknown button tapped");
    // The cell does not dial; it passes itself and the kind of number on, and without a delegate
    // the tap has no effect.
    if (auto page = delegate()) page->advertiserCell(*this, *type);
}

void registerDetailPageAdvertiserTableViewCellNib() {
    // The builder makes a new cell with its own views on each call, so no view is shared between
    // rows.
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(advertiserCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            using Cell = DetailPageAdvertiserTableViewCell;
            using Axis = uikit::UILayoutConstraintAxis;
            auto cell = std::make_shared<Cell>(std::string(advertiserCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 360});
            const auto body = [] { return nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90()); };
            // Wires the button to the cell under construction. Capturing the cell by reference is
            // fine because the lambda is called only inside this builder.
            const auto phoneButton = [&cell] {
                auto button = nibs::linkButton();
                button->addTarget(cell, uikit::selector<&Cell::phoneButtonTapped>("phoneButtonTapped:"),
                                  uikit::UIControlEventTouchUpInside);
                return button;
            };
            auto heading = nibs::label(uikit::UIFontTextStyle::title3, quelmoGrey90(), "detail.advertiser.title");
            auto logo = std::make_shared<uikit::UIImageView>(uikit::CGRect{0, 0, 86, 48});
            // Needed for the fixed size below: otherwise constraints derived from the initial
            // frame would be added and could conflict with the explicit ones.
            logo->setTranslatesAutoresizingMaskIntoConstraints(false);
            logo->widthAnchor().constraintEqualToConstant(Cell::agencyImageSize.width)->setActive(true);
            logo->heightAnchor().constraintEqualToConstant(Cell::agencyImageSize.height)->setActive(true);
            auto badge = nibs::label(uikit::UIFontTextStyle::caption1, quelmoBlue60(), "detail.advertiser.qualityPartner");
            auto details = nibs::stack(Axis::horizontal, 12, {logo, badge});
            details->setAlignment(uikit::UIStackViewAlignment::center);
            auto legalName = nibs::label(uikit::UIFontTextStyle::headline, quelmoGrey90());
            auto name = body(), street = body(), city = body();
            auto info = nibs::stack(Axis::vertical, 2, {details, legalName, name, street, city});
            auto viewingHeading = nibs::label(uikit::UIFontTextStyle::headline, quelmoGrey90(), "detail.advertiser.viewing.title");
            auto viewingNote = body();
            auto viewingPerson = body();
            auto viewingPhone = phoneButton();
            auto viewingContact = nibs::stack(Axis::vertical, 0, {viewingPerson, viewingPhone});
            auto contactHeading = nibs::label(uikit::UIFontTextStyle::headline, quelmoGrey90(), "detail.advertiser.contact.title");
            auto contactPerson = body();
            auto contactPhone = phoneButton();
            auto contact = nibs::stack(Axis::vertical, 0, {contactHeading, contactPerson, contactPhone});
            // Hidden arranged views take no room in a stack view, which is why configureCell can
            // drop a whole part by hiding its stack and needs no constraint changes.
            auto column = nibs::stack(Axis::vertical, 8,
                                      {heading, info, viewingHeading, viewingNote, viewingContact, contact});
            nibs::pin(column, cell->contentView(), {12, nibs::margin, 12, nibs::margin});
            // The outlets are weak and own nothing: once the locals here are gone, they resolve
            // only while the view tree holds the views. A view added above needs its assignment
            // here before configureCell can use it.
            cell->agencyDetailsStackView = details;
            cell->agencyLogoImageView = logo;
            cell->qualityPartnerBadgeView = badge;
            cell->agencyLegalNameLabel = legalName;
            cell->agencyNameLabel = name;
            cell->agencyStreetLabel = street;
            cell->agencyCityLabel = city;
            cell->viewingDescriptionLabel = viewingNote;
            cell->viewingContactPersonNameLabel = viewingPerson;
            cell->viewingContactPhoneNumberButton = viewingPhone;
            cell->viewingLabel = viewingHeading;
            cell->viewingContactSectionStackView = viewingContact;
            cell->advertiserLabel = heading;
            cell->advertiserInfoStackView = info;
            cell->telefonContactLabel = contactHeading;
            cell->contactPersonNameLabel = contactPerson;
            cell->contactPersonPhoneNumberButton = contactPhone;
            cell->contactSectionStackView = contact;
            return {cell};
        });
}

}  // namespace quelmoapp
