/*
 * Shows a listing's features as one text that a button expands and collapses. configureCell stores
 * the view model and fills the label, and applyState then derives line count, button title and
 * caret from state_ and item_. A tap changes the state, applies it, asks the page to recompute the
 * row height and tracks the event. The registration function at the end builds the layout and
 * connects the outlets, which configureCell requires.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FeaturesAndFurnishing/DetailPageFeaturesAndFurnishingTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
// Serves as nib name, reuse name and the prefix of the message when an outlet is missing, so it
// must match the class name.
constexpr std::string_view featuresCellName = "DetailPageFeaturesAndFurnishingTableViewCell";
using FeaturesViewModel = DetailPageFeaturesAndFurnishingViewModel;
}  // namespace

void DetailPageFeaturesAndFurnishingTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    // Stored before anything else because applyState reads item_ to decide whether the list may
    // collapse.
    item_ = requireViewModel<FeaturesViewModel>(with);
    auto label = detailpagelinks::requireOutlet(firstFeatureLabel, featuresCellName);
    const auto text = item_->allFeaturesText();
    label->setAttributedText(text);
    // Without features there is no text, and the label is hidden rather than left showing a reused
    // cell's list.
    label->setHidden(!text);
    detailpagelinks::requireOutlet(showMoreButton, featuresCellName)->setHidden(item_->shouldHideShowMoreButton());
    // A cell configured again while expanded keeps its expanded text and button.
    applyState();
}

void DetailPageFeaturesAndFurnishingTableViewCell::applyState() {
    auto label = detailpagelinks::requireOutlet(firstFeatureLabel, featuresCellName);
    auto button = detailpagelinks::requireOutlet(showMoreButton, featuresCellName);
    const bool collapsible = item_ && !item_->shouldHideShowMoreButton();
    const bool expanded = state_ == CellState::expanded;
    // Zero lines means no limit. With 10 features the collapsed label gets 6 lines and the
    // expanded one 0; with 5 features the button is hidden and the limit is 0 in either state, so
    // no text is cut off without a way to reveal it.
    label->setNumberOfLines(collapsible && !expanded ? FeaturesViewModel::collapsedNumberOfLines : 0);
    button->setTitle(foundation::NSLocalizedString(expanded ? "detailpage.features.showless" : "detailpage.features.showmore"),
                     uikit::UIControlStateNormal);
    button->setImage(uikit::UIImage::named(expanded ? "CollapseCaret" : "ExpandCaret"), uikit::UIControlStateNormal);
}

// Target of the show-more button, connected in the nib function below; the current state alone
// decides the direction.
void DetailPageFeaturesAndFurnishingTableViewCell::expandCollapseButtonTapped(const std::shared_ptr<foundation::NSObject>&) {
    if (state_ == CellState::expanded) {
        compressCell();
        state_ = CellState::collapsed;
    } else {
        expandCell();
        state_ = CellState::expanded;
    }
}

// The order matters: applyState reads state_, and the page must measure the row after the label
// has its new line count. The event comes last and needs the view model for its listing, hence the
// early return.
void DetailPageFeaturesAndFurnishingTableViewCell::expandCell() {
    if (!item_) return;
    state_ = CellState::expanded;
    applyState();
    if (auto page = delegate()) page->cellDidChangeHeight(*this);
    QMAnalytics::DetailPage::featuresAndFurnishingsShowMore(*item_->listing()).track();
}

// Mirrors expandCell, but without a view model it still collapses the state and reports the
// height; only the label update and the event are left out.
void DetailPageFeaturesAndFurnishingTableViewCell::compressCell() {
    state_ = CellState::collapsed;
    if (item_) applyState();
    if (auto page = delegate()) page->cellDidChangeHeight(*this);
    if (item_) QMAnalytics::DetailPage::featuresAndFurnishingsShowLess(*item_->listing()).track();
}

void registerDetailPageFeaturesAndFurnishingTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(featuresCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            using Cell = DetailPageFeaturesAndFurnishingTableViewCell;
            auto cell = std::make_shared<Cell>(std::string(featuresCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 200});
            auto heading = nibs::label(uikit::UIFontTextStyle::title3, quelmoGrey90(), "detailpage.features.title");
            auto list = nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90());
            // Collapsed, the text ends in an ellipsis; the show-more button below reveals the rest.
            list->setLineBreakMode(uikit::NSLineBreakMode::byTruncatingTail);
            list->setMayTruncate(true);
            auto button = nibs::linkButton("detailpage.features.showmore");
            // Title and image match what applyState picks for the collapsed state, the one a new
            // cell starts in.
            button->setImage(uikit::UIImage::named("ExpandCaret"), uikit::UIControlStateNormal);
            button->addTarget(cell, uikit::selector<&Cell::expandCollapseButtonTapped>("expandCollapseButtonTapped:"),
                              uikit::UIControlEventTouchUpInside);
            auto column = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8, {heading, list, button});
            nibs::pin(column, cell->contentView(), {12, nibs::margin, 12, nibs::margin});
            // The outlets are weak: the views live on through the content view's hierarchy once
            // the local pointers are gone, so a view taken out of the column would leave its
            // outlet empty.
            cell->featuresAndFurnishingStackView = column;
            cell->featuresAndFurnishingLabel = heading;
            cell->firstFeatureLabel = list;
            cell->showMoreButton = button;
            return {cell};
        });
}

}  // namespace quelmoapp
