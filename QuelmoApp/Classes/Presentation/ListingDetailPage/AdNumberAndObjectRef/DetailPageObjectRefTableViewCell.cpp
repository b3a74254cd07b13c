/*
 * Shows a listing's advertisement number and object reference as two captioned rows in one table
 * cell. The view model picks the cell class when the table asks for a row, and configureCell later
 * copies the model's two values into the value labels. The nib factory sets the captions, which
 * configuring does not touch.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/AdNumberAndObjectRef/DetailPageObjectRefTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/AdNumberAndObjectRef/DetailPageObjectRefViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// Serves as the nib's name, the name given to the cell and the name passed along when an outlet is
// required, so these stay in step.
constexpr std::string_view objectRefCellName = "DetailPageObjectRefTableViewCell";
}  // namespace

std::shared_ptr<DetailPageTableViewCell> DetailPageObjectRefViewModel::tableViewCellForRowAt(
    uikit::UITableView& tableView, const uikit::IndexPath& indexPath) {
    return cellregistration::dequeueReusableCell<DetailPageObjectRefTableViewCell>(tableView, indexPath);
}

// Expects this cell's own view model type. Both labels are written on each call, so a reused row
// keeps nothing from its previous model.
void DetailPageObjectRefTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageObjectRefViewModel>(with);
    detailpagelinks::requireOutlet(advertisementNumberValueLabel, objectRefCellName)->setText(model->advertisementId());
    detailpagelinks::requireOutlet(objectRefValueLabel, objectRefCellName)->setText(model->objectReferenceNumber());
}

void registerDetailPageObjectRefTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(objectRefCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell = std::make_shared<DetailPageObjectRefTableViewCell>(std::string(objectRefCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 80});
            auto adNumber = nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90());
            auto objectRef = nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90());
            auto adNumberRow = nibs::captionedValueRow("detail.adNumber.title", adNumber);
            auto objectRefRow = nibs::captionedValueRow("detail.objectRef.title", objectRef);
            auto column = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8, {adNumberRow, objectRefRow});
            nibs::pin(column, cell->contentView(), {12, nibs::margin, 24, nibs::margin});
            // The outlets are weak: the labels live on because the rows hold them and the column
            // is pinned into the content view.
            cell->advertisementNumberValueLabel = adNumber;
            cell->objectRefValueLabel = objectRef;
            // The cast is unchecked and relies on each captioned row having its caption, a
            // UILabel, as first arranged subview. Another view in that place would make these
            // outlets point to the wrong type.
            cell->adNumberLabel = std::static_pointer_cast<uikit::UILabel>(adNumberRow->arrangedSubviews().front());
            cell->objectRefLabel = std::static_pointer_cast<uikit::UILabel>(objectRefRow->arrangedSubviews().front());
            return {cell};
        });
}

}  // namespace quelmoapp
