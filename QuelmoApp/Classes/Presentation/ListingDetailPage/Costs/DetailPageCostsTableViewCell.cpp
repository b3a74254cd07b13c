/*
 * Fills the costs row with amounts from its view model and builds the row's views in code. The
 * register function hands UINib a closure under the cell's name; the closure lays out the labels
 * and stores them in the cell's outlets. configureCell writes through those outlets, so it needs a
 * cell on which they are already set, and it puts in text that the view model has formatted
 * beforehand.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Costs/DetailPageCostsTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Costs/DetailPageCostsViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// The nib is registered, the cell constructed and its outlets required under this one name, so a
// change here reaches all three.
constexpr std::string_view costsCellName = "DetailPageCostsTableViewCell";
}  // namespace

void DetailPageCostsTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageCostsViewModel>(with);
    detailpagelinks::requireOutlet(netRentValueLabel, costsCellName)->setText(model->netRent());
    detailpagelinks::requireOutlet(additionalExpensesValueLabel, costsCellName)->setText(model->additionalExpenses());
    detailpagelinks::requireOutlet(grossRentValueLabel, costsCellName)->setText(model->grossRent());
}

void registerDetailPageCostsTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(costsCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell = std::make_shared<DetailPageCostsTableViewCell>(std::string(costsCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 160});
            auto heading = nibs::label(uikit::UIFontTextStyle::title3, quelmoGrey90(), "detail.costs.title");
            // The three amount labels get no text key, unlike the heading, since configureCell
            // supplies their text.
            auto net = nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90());
            auto extra = nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90());
            auto gross = nibs::label(uikit::UIFontTextStyle::headline, quelmoGrey90());
            auto column = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8,
                                      {heading, nibs::captionedValueRow("detail.costs.netRent", net),
                                       nibs::captionedValueRow("detail.costs.additionalExpenses", extra),
                                       nibs::captionedValueRow("detail.costs.grossRent", gross)});
            nibs::pin(column, cell->contentView(), {12, nibs::margin, 12, nibs::margin});
            // The outlets are weak pointers, so once these locals go the labels live only as long
            // as the view tree holds them.
            cell->costsLabel = heading;
            cell->netRentValueLabel = net;
            cell->additionalExpensesValueLabel = extra;
            cell->grossRentValueLabel = gross;
            return {cell};
        });
}

}  // namespace quelmoapp
