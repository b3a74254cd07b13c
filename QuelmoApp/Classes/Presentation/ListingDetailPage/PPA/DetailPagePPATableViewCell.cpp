/*
 * Builds the promotion row in code, fills it from its view model and opens the insertion page on a
 * tap. The closure handed to registerNib creates the views and connects the two weak outlets.
 * configureCell then stores the model and writes its texts into those outlets, and the tap handler
 * works from the stored model, so a tap has no effect until the cell has been configured.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PPA/DetailPagePPATableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

namespace {
constexpr std::string_view ppaCellName = "DetailPagePPATableViewCell";
}  // namespace

void DetailPagePPATableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    // Kept beyond this call because the button handler needs the listing and the URL later.
    model_ = requireViewModel<DetailPagePPAViewModel>(with);
    detailpagelinks::requireOutlet(textInfoLabel, ppaCellName)->setAttributedText(model_->marketingText());
    detailpagelinks::requireOutlet(actionButton, ppaCellName)->setTitle(model_->buttonText(), uikit::UIControlStateNormal);
}

void DetailPagePPATableViewCell::listWithUsButtonPressed(const std::shared_ptr<foundation::NSObject>&) {
    // Before the first configuration there is no model, and the tap does nothing.
    if (!model_) return;
    const auto url = model_->marketingURL();
    if (!url) return;
    detailpagelinks::openCheckedInAppBrowser(*this, *url, QMAnalytics::DetailPage::ppaListing(*model_->listing()),
                                             "Error opening url " + url->absoluteString() + "!", actionButton.lock());
}

void registerDetailPagePPATableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(ppaCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            auto cell = std::make_shared<DetailPagePPATableViewCell>(std::string(ppaCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 140});
            auto text = nibs::label(uikit::UIFontTextStyle::subheadline, quelmoGrey90());
            auto button = nibs::linkButton();
            button->addTarget(cell, uikit::selector<&DetailPagePPATableViewCell::listWithUsButtonPressed>(
                                        "listWithUsButtonPressed:"),
                              uikit::UIControlEventTouchUpInside);
            auto box = uikit::UIView::create(uikit::CGRect{});
            box->setBackgroundColor(quelmoGrey0());
            nibs::pin(nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8, {text, button}), box, {16, 16, 8, 16});
            nibs::pin(box, cell->contentView(), {12, nibs::margin, 12, nibs::margin});
            // The outlets are weak, so the content view has to own the label and the button. They
            // are pinned into it above, before the local pointers go out of scope.
            cell->textInfoLabel = text;
            cell->actionButton = button;
            return {cell};
        });
}

}  // namespace quelmoapp
