/*
 * Shows the listing's text, folds and unfolds it, and swaps it for its translation and back.
 * configureCell stores the model, picks the text and measures whether it is cut; that result
 * drives both the show-more button and the fade mask. Taps move one of two states held by the
 * cell, show-more or translation, and the private setters bring the buttons in line. The tap
 * handlers report a changed row height to the delegate after the new text or line limit is in
 * place. A translation ends asynchronously, so its callback holds the cell weakly.
 */
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DescriptionSection/DetailPageDescriptionTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/QuartzCore/CAAnimation.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+DetailPage.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageNibsInternal.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionLinksInternal.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/CAGradientLayer+QMA.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UILabel+Measurement.hpp"

namespace quelmoapp {

namespace {
constexpr std::string_view descriptionCellName = "DetailPageDescriptionTableViewCell";

// Locations run from 0 to 1 along the gradient, so the change falls in its last 11 percent: over a
// length of 200 points, from 178 to 200.
void resetFadeLocations(quartzcore::CAGradientLayer& layer) { layer.setLocations(std::vector<uikit::CGFloat>{0.89, 1}); }

// Whether the collapsed label cuts its text: the text's height at the label's width against
// what its line limit lets it show there. The label's last frame may come from a row height
// measured before, so it decides nothing.
bool isCutAtItsLineLimit(const uikit::UILabel& label) {
    const auto width = label.bounds().width();
    // Without a width there is nothing to measure against, and a line limit of 0 means unlimited,
    // so neither counts as cut. An expanded label therefore gives false.
    if (width <= 0 || label.numberOfLines() == 0) return false;
    auto unlimited = uikit::UILabel::create({0, 0, width, 0});
    unlimited->setAttributedText(label.attributedText());
    unlimited->setNumberOfLines(0);
    const auto full = unlimited->sizeThatFits({width, 1e6}).height;
    return full > label.sizeThatFits({width, 1e6}).height + 0.5;
}
}  // namespace

void DetailPageDescriptionTableViewCell::configureCell(const DetailPageViewModelPtr& with) {
    auto model = requireViewModel<DetailPageDescriptionViewModel>(with);
    auto label = detailpagelinks::requireOutlet(descriptionLabel, descriptionCellName);
    detailpagelinks::requireOutlet(showMoreButton, descriptionCellName)->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
    // Set before setTranslation runs, which in the original state writes the label's text from
    // item_.
    item_ = model;
    // The translation is shown only if the cell is in the translated state and this model holds
    // one.
    label->setAttributedText(translation_.isTranslated() && model->translatedDescriptionText()
                                 ? *model->translatedDescriptionText()
                                 : model->descriptionAttributedText());
    detailpagelinks::requireOutlet(translateButtonContainer, descriptionCellName)->setHidden(!model->isTranslationNeeded());
    setTranslation(translation_);
    // An expanded row (false) keeps its state: its label has no line limit, so measuring would
    // find nothing cut and hide the button that folds it again.
    if (!showMoreState_ || *showMoreState_) {
        // The measurement takes the label's width from its bounds, so pending layout has to be
        // done first.
        label->layoutIfNeeded();
        setShowMoreState(isCutAtItsLineLimit(*label) ? std::optional<bool>(true) : std::nullopt);
    }
    // Measured apart from the state, since an expanded row skips the block above and must lose its
    // mask here. The gradient layer stays in the cell so that folding can put it back.
    if (isCutAtItsLineLimit(*label)) {
        labeFadeGradientLayer_ = fadeOut(label->bounds());
        label->layer()->setMask(labeFadeGradientLayer_);
    } else {
        label->layer()->setMask(nullptr);
    }
}

void DetailPageDescriptionTableViewCell::setShowMoreState(std::optional<bool> collapsed) {
    showMoreState_ = collapsed;
    auto container = detailpagelinks::requireOutlet(showMoreContainerStackView, descriptionCellName);
    // This tests whether there is a value, not what it is: expanded (false) still shows the
    // button, then titled show less. Hiding the container lets the surrounding stack close the
    // gap.
    container->setHidden(!collapsed);
    if (!collapsed) return;
    auto button = detailpagelinks::requireOutlet(showMoreButton, descriptionCellName);
    const auto title = foundation::NSLocalizedString(*collapsed ? "detail.showMore" : "detail.showLess");
    button->setTitle(title, uikit::UIControlStateNormal);
    button->setTitle(title, uikit::UIControlStateSelected);
    button->setImage(uikit::UIImage::named(*collapsed ? "ExpandCaret" : "CollapseCaret"), uikit::UIControlStateNormal);
}

void DetailPageDescriptionTableViewCell::showMoreButtonPressed(const std::shared_ptr<foundation::NSObject>&) {
    if (!showMoreState_) return;
    // The state names what is shown now, so true means this press expands. Two presses take it
    // from true to false and back, the line limit from 9 to 0 and back, and the mask off and on
    // again.
    const bool expanding = *showMoreState_;
    setShowMoreState(!expanding);
    auto label = detailpagelinks::requireOutlet(descriptionLabel, descriptionCellName);
    label->layer()->setMask(expanding ? nullptr : labeFadeGradientLayer_);
    auto fade = quartzcore::CATransition::animation();
    fade->setType(std::string(quartzcore::kCATransitionFade));
    fade->setTimingFunction(quartzcore::CAMediaTimingFunction::named(quartzcore::kCAMediaTimingFunctionEaseInEaseOut));
    fade->setDuration(0.3);
    label->layer()->addAnimation(fade, "fade");
    label->setNumberOfLines(expanding ? 0 : collapsedNumberOfLines);
    if (labeFadeGradientLayer_) resetFadeLocations(*labeFadeGradientLayer_);
    // The label is laid out under its new line limit before the delegate hears of the changed
    // height.
    label->layoutIfNeeded();
    if (auto page = delegate()) page->cellDidChangeHeight(*this);
    if (item_) {
        (expanding ? QMAnalytics::DetailPage::descriptionShowMore(*item_->listing())
                   : QMAnalytics::DetailPage::descriptionShowLess(*item_->listing()))
            .track();
    }
}

void DetailPageDescriptionTableViewCell::translateButtonTapped(const std::shared_ptr<foundation::NSObject>&) {
    if (!item_) return;
    // Checked before start moves the state on, so going back to the original is not tracked as a
    // translation.
    if (translation_.state == Translate::State::original)
        QMAnalytics::DetailPage::translateDescription(*item_->listing()).track();
    auto next = translation_;
    next.start();
    setTranslation(next);
    auto label = detailpagelinks::requireOutlet(descriptionLabel, descriptionCellName);
    if (translation_.isTranslating()) {
        // The cell may be gone before the translation ends; the weak pointer lets the callback
        // notice and stop.
        std::weak_ptr<DetailPageDescriptionTableViewCell> weakCell =
            std::static_pointer_cast<DetailPageDescriptionTableViewCell>(sharedView());
        auto model = item_;
        uikit::UIView::animate(0.5, [label, model, weakCell] {
            label->setAlpha(0.3);
            model->translate([weakCell](foundation::NSAttributedString translated) {
                auto cell = weakCell.lock();
                if (!cell) return;
                auto finished = cell->translation_;
                finished.finish();
                // The translated state leaves the label's text alone, so this callback has to set
                // it. The text goes in before the height is reported, then the label fades back
                // from 0.3 to full.
                cell->setTranslation(finished);
                auto text = cell->descriptionLabel.lock();
                if (text) text->setAttributedText(translated);
                if (auto page = cell->delegate()) page->cellDidChangeHeight(*cell);
                if (text) uikit::UIView::animate(0.5, [text] { text->setAlpha(1); });
            });
        });
        return;
    }
    // Back to the original text, which the update has put in place.
    if (showMoreState_ && !*showMoreState_)
        if (auto page = delegate()) page->cellDidChangeHeight(*this);
}

// Changes of translation_ go through here, so the state, the button's title and its touch handling
// stay together. Only the original state writes the label's text.
void DetailPageDescriptionTableViewCell::setTranslation(Translate translation) {
    translation_ = translation;
    auto button = detailpagelinks::requireOutlet(translateButton, descriptionCellName);
    switch (translation_.state) {
        case Translate::State::original:
            button->setTitle(foundation::NSLocalizedString("listing.detail.description.translate.button"),
                             uikit::UIControlStateNormal);
            if (item_)
                detailpagelinks::requireOutlet(descriptionLabel, descriptionCellName)
                    ->setAttributedText(item_->descriptionAttributedText());
            button->setUserInteractionEnabled(true);
            break;
        case Translate::State::translating:
            button->setTitle(foundation::NSLocalizedString("listing.detail.description.translating.button"),
                             uikit::UIControlStateNormal);
            // Touches stay off while translating: start leaves this state as it is, so another tap
            // would send the same text again.
            button->setUserInteractionEnabled(false);
            break;
        case Translate::State::translated:
            button->setTitle(foundation::NSLocalizedString("listing.detail.description.showoriginal.button"),
                             uikit::UIControlStateNormal);
            button->setUserInteractionEnabled(true);
            break;
    }
    std::weak_ptr<DetailPageDescriptionTableViewCell> weakCell =
        std::static_pointer_cast<DetailPageDescriptionTableViewCell>(sharedView());
    // Runs in a later turn of the main queue, by which time the cell or its views may be gone, so
    // each pointer is locked again.
    foundation::DispatchQueue::main()->async([weakCell] {
        auto cell = weakCell.lock();
        if (!cell) return;
        auto button = cell->translateButton.lock();
        auto width = cell->translateButtonWidthConstraint.lock();
        if (!button || !width) return;
        const auto& image = button->imageView();
        // The width is the button's own plus its image's: 120 and 16 give 136. Without an image
        // view, 0 is added.
        width->setConstant(button->intrinsicContentSize().width + (image ? image->intrinsicContentSize().width : 0));
    });
}

void DetailPageDescriptionTableViewCell::layoutSubviews() {
    DetailPageTableViewCell::layoutSubviews();
    // A mask layer does not follow the size of the layer it masks, so it gets the label's bounds
    // on each layout pass. Left at a smaller size, it would hide the text outside it.
    if (labeFadeGradientLayer_)
        if (auto label = descriptionLabel.lock()) labeFadeGradientLayer_->setFrame(label->bounds());
}

void registerDetailPageDescriptionTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), std::string(descriptionCellName),
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            namespace nibs = detailpagenibs;
            using Cell = DetailPageDescriptionTableViewCell;
            auto cell = std::make_shared<Cell>(std::string(descriptionCellName));
            cell->setFrame({0, 0, nibs::nibWidth, 300});
            auto heading = nibs::label(uikit::UIFontTextStyle::title3, quelmoGrey90(), "detail.description.title");
            auto text = nibs::label(uikit::UIFontTextStyle::body, quelmoGrey90());
            // Collapsed, the text ends in an ellipsis; the show-more button below reveals the rest.
            text->setLineBreakMode(uikit::NSLineBreakMode::byTruncatingTail);
            text->setMayTruncate(true);
            text->setNumberOfLines(Cell::collapsedNumberOfLines);
            auto showMore = nibs::linkButton("detail.showMore");
            showMore->addTarget(cell, uikit::selector<&Cell::showMoreButtonPressed>("showMoreButtonPressed:"),
                                uikit::UIControlEventTouchUpInside);
            auto showMoreContainer = nibs::stack(uikit::UILayoutConstraintAxis::horizontal, 0, {showMore});
            auto translate = nibs::linkButton("listing.detail.description.translate.button");
            translate->addTarget(cell, uikit::selector<&Cell::translateButtonTapped>("translateButtonTapped:"),
                                 uikit::UIControlEventTouchUpInside);
            // 160 is only a starting width, which setTranslation replaces. Priority 750 is below
            // the required 1000, so a required constraint can win without a conflict; it is set
            // first, so this one is never active as a required constraint.
            auto width = translate->widthAnchor().constraintEqualToConstant(160);
            width->setPriority(750);
            width->setActive(true);
            // Each button has a container of its own, so hiding the container takes that row out
            // of the column.
            auto translateContainer = nibs::stack(uikit::UILayoutConstraintAxis::horizontal, 0, {translate});
            translateContainer->setAlignment(uikit::UIStackViewAlignment::leading);
            auto column = nibs::stack(uikit::UILayoutConstraintAxis::vertical, 8,
                                      {heading, translateContainer, text, showMoreContainer});
            nibs::pin(column, cell->contentView(), {12, nibs::margin, 12, nibs::margin});
            cell->descriptionTitle = heading;
            cell->descriptionLabel = text;
            cell->showMoreButton = showMore;
            cell->showMoreContainerStackView = showMoreContainer;
            cell->translateButton = translate;
            cell->translateButtonWidthConstraint = width;
            cell->translateButtonContainer = translateContainer;
            return {cell};
        });
}

}  // namespace quelmoapp
