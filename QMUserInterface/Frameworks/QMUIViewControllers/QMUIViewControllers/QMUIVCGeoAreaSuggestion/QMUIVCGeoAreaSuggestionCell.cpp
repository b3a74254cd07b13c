/*
 * Fills the cells of the area suggestion list and passes taps on their add buttons to a block. The
 * suggestion cell needs both setRepresentedObject, for the area and its type text, and
 * configureWith, for the highlighted name and the block.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionCell.hpp"

#include "Platform/UIKit/UIFont.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCGeoAreaSuggestion/QMUIVCGeoAreaSuggestionTableViewController.hpp"

namespace qmuiviewcontrollers {

// A null area clears the type text, so a reused cell does not show the previous one.
void QMUIVCGeoAreaSuggestionCell::setRepresentedObject(std::shared_ptr<const quelmodal::QMDEGeoArea> area) {
    representedObject_ = std::move(area);
    if (auto label = typeLabel.lock()) {
        label->setText(representedObject_
                           ? std::optional<std::string>(quelmodal::label(representedObject_->geoAreaType()))
                           : std::nullopt);
    }
}

// Reads the area at the time of the tap, so the block gets whatever was set last, possibly null.
void QMUIVCGeoAreaSuggestionCell::addAction(uikit::UIButton*) {
    if (addActionBlock_) addActionBlock_(representedObject_);
}

void QMUIVCGeoAreaSuggestionCell::configureWith(const std::string& name, const std::string& fragment,
                                                QMUIVCGeoAreaActionBlock completion) {
    auto regular = qmuibase::quelmoFontRegular(14);
    auto bold = qmuibase::quelmoFontBold(14);
    if (!regular || !bold) return;
    uikit::UIFontMetrics metrics(uikit::UIFontTextStyle::subheadline);
    auto scaledRegular = metrics.scaledFontForFont(regular);
    for (const auto& weakLabel : {suggestionLabel, typeLabel}) {
        if (auto label = weakLabel.lock()) {
            label->setFont(scaledRegular);
            label->setAdjustsFontForContentSizeCategory(true);
        }
    }
    // Must follow setFont above: setting a UILabel's font restyles its whole text and would wipe
    // out the bold fragments.
    if (auto label = suggestionLabel.lock()) {
        label->setAttributedText(QMUIVCGeoAreaSuggestionTableViewController::stringWithHighlightedFragments(
            fragment, name, metrics.scaledFontForFont(bold)));
    }
    addActionBlock_ = std::move(completion);
}

// Null tells the block that no particular area was chosen.
void QMUIVCGeoAreaCurrentLocationCell::addAction(uikit::UIButton*) {
    if (addActionBlock_) addActionBlock_(nullptr);
}

}  // namespace qmuiviewcontrollers
