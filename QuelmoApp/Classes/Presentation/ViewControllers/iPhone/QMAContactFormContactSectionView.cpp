/*
 * Lays out the advertiser lines as wrapped labels from top to bottom and records the height each
 * entry takes. configure rebuilds the labels and fills heights_, and height sums them up, so
 * configure has to run first, after the view has its width.
 */
#include "QuelmoApp/Classes/Presentation/ViewControllers/iPhone/QMAContactFormContactSectionView.hpp"

#include <numeric>

#include "Platform/Foundation/FatalError.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"

namespace quelmoapp {

std::vector<std::pair<std::shared_ptr<uikit::UILabel>, uikit::CGFloat>> labels(const std::vector<std::string>& texts,
                                                                               uikit::CGFloat width) {
    std::vector<std::pair<std::shared_ptr<uikit::UILabel>, uikit::CGFloat>> entries;
    if (texts.empty()) return entries;
    // A width of 375 leaves 375 - 5 * 17 = 290 for the text.
    const auto labelWidth = width - 5 * labelLeftInset;
    auto y = labelInitalYCoordinate;
    for (const auto& text : texts) {
        auto label = std::make_shared<uikit::UILabel>(uikit::CGRect{{labelLeftInset, y}, {labelWidth, labelHeight}});
        label->setText(text);
        label->setFont(qmuibase::quelmoFontRegular(labelFontSize));
        label->setNumberOfLines(0);
        label->setLineBreakMode(uikit::NSLineBreakMode::byWordWrapping);
        // The height limit is practically endless, so the width alone decides where the text
        // wraps. With a fitted height of 22, the first label stands at y = 12 and the next at 12 +
        // 22 + 5 = 39.
        const auto fitted = label->sizeThatFits({labelWidth, uikit::CGFloat(1e9)});
        label->setFrame({{labelLeftInset, y}, fitted});
        y += fitted.height + labelSpacing;
        entries.emplace_back(std::move(label), fitted.height + labelSpacing);
    }
    entries.emplace_back(std::make_shared<uikit::UILabel>(uikit::CGRect{}), contactSectionSpacerHeight);
    return entries;
}

QMAContactFormContactSectionView::QMAContactFormContactSectionView(std::vector<std::string> contactData)
    : uikit::UIView(uikit::CGRect{}), contactData_(std::move(contactData)) {}

QMAContactFormContactSectionView::QMAContactFormContactSectionView(uikit::UICoder& coder) : uikit::UIView(coder) {}

void QMAContactFormContactSectionView::configure() {
    if (contactData_.empty()) foundation::fatalError("The advertiser block needs at least one line");
    // The loop walks its own copy of the list, since removing a view changes the original.
    for (auto subviews = this->subviews(); const auto& subview : subviews) subview->removeFromSuperview();
    heights_.clear();
    for (auto& [label, entryHeight] : labels(contactData_, bounds().size.width)) {
        addSubview(label);
        heights_.push_back(entryHeight);
    }
}

uikit::CGFloat QMAContactFormContactSectionView::height() const {
    if (contactData_.empty()) return 0;
    // Two lines of height 22 give 27 + 27 + 45 for the entries, plus 25 and 20: 144.
    return std::accumulate(heights_.begin(), heights_.end(), uikit::CGFloat(0)) + labelHeight + containerTitle;
}

}  // namespace quelmoapp
