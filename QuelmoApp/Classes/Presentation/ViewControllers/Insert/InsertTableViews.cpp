#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertTableViews.hpp"

#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"

namespace quelmoapp {

void InsertTableHeaderView::awakeFromNib() {
    UITableViewHeaderFooterView::awakeFromNib();
    contentView()->setBackgroundColor(quelmoWhite());
}

void InsertSummaryTableViewCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
}

void InsertionOfferTableViewCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    if (auto body = bodyLabel.lock()) body->setAttributedText(model_.bodyText());
}

namespace {

using InsertNibObjects = std::vector<std::shared_ptr<foundation::NSObject>>;

constexpr uikit::CGFloat insertNibWidth = 375;
constexpr uikit::CGFloat insertMargin = 16;

std::shared_ptr<QMLabel> insertNibLabel(uikit::UIFontTextStyle style, const uikit::UIColor& color,
                                        std::string_view textKey = {}) {
    auto label = std::make_shared<QMLabel>(uikit::CGRect{});
    label->setFont(ScaledFont("OpenSans").font(style));
    label->setTextColor(color);
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (!textKey.empty()) label->setText(foundation::NSLocalizedString(textKey));
    return label;
}

// Stacks the labels down `container` inside its margins, the last one giving the container its height.
void pinLabelsInsertStyle(const uikit::UIViewPtr& container, const std::vector<std::shared_ptr<QMLabel>>& labels,
                          uikit::CGFloat top, uikit::CGFloat spacing, uikit::CGFloat bottom,
                          uikit::CGFloat margin = insertMargin) {
    std::vector<std::shared_ptr<uikit::NSLayoutConstraint>> constraints;
    uikit::NSLayoutYAxisAnchor previous = container->topAnchor();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto& label = labels[i];
        container->addSubview(label);
        constraints.push_back(label->leadingAnchor().constraintEqualTo(container->leadingAnchor(), margin));
        constraints.push_back(label->trailingAnchor().constraintEqualTo(container->trailingAnchor(), -margin));
        constraints.push_back(label->topAnchor().constraintEqualTo(previous, i == 0 ? top : spacing));
        previous = label->bottomAnchor();
    }
    constraints.push_back(labels.back()->bottomAnchor().constraintEqualTo(container->bottomAnchor(), -bottom));
    uikit::NSLayoutConstraint::activateConstraints(constraints);
}

InsertNibObjects buildInsertTableHeaderViewNib(const std::shared_ptr<foundation::NSObject>&) {
    auto header = std::make_shared<InsertTableHeaderView>(std::string("InsertTableHeaderView"));
    header->setFrame({0, 0, insertNibWidth, 60});
    auto title = insertNibLabel(uikit::UIFontTextStyle::title2, quelmoGrey90(), "insertion.header.title");
    pinLabelsInsertStyle(header->contentView(), {title}, 16, 0, 8);
    header->label = title;
    return {header};
}

InsertNibObjects buildInsertSummaryTableViewCellNib(const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<InsertSummaryTableViewCell>(std::string("InsertSummaryTableViewCell"));
    cell->setFrame({0, 0, insertNibWidth, 100});
    auto content = cell->contentView();
    auto title = insertNibLabel(uikit::UIFontTextStyle::headline, quelmoGrey90(), "insertion.summary.title");
    auto text = insertNibLabel(uikit::UIFontTextStyle::subheadline, quelmoGrey60(), "insertion.summary.text");
    pinLabelsInsertStyle(content, {title, text}, 8, 6, 12);
    return {cell};
}

InsertNibObjects buildInsertionOfferTableViewCellNib(const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<InsertionOfferTableViewCell>(std::string("InsertionOfferTableViewCell"));
    cell->setFrame({0, 0, insertNibWidth, 160});
    auto content = cell->contentView();
    // The offer stands out as a tinted card inside the row's margins.
    auto card = uikit::UIView::create({});
    card->setTranslatesAutoresizingMaskIntoConstraints(false);
    card->setBackgroundColor(quelmoBlue0());
    card->layer()->setCornerRadius(8);
    content->addSubview(card);
    uikit::NSLayoutConstraint::activateConstraints({
        card->leadingAnchor().constraintEqualTo(content->leadingAnchor(), insertMargin),
        card->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -insertMargin),
        card->topAnchor().constraintEqualTo(content->topAnchor(), 8),
        card->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -16),
    });
    auto title = insertNibLabel(uikit::UIFontTextStyle::headline, quelmoBlue90(), "insertion.offer.title");
    auto body = insertNibLabel(uikit::UIFontTextStyle::subheadline, quelmoGrey90());
    pinLabelsInsertStyle(card, {title, body}, 16, 8, 16);
    cell->titleLabel = title;
    cell->bodyLabel = body;
    return {cell};
}

}  // namespace

void registerInsertTableNibs() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        const auto bundle = foundation::Bundle::mainBundle()->bundlePath();
        uikit::UINib::registerNib(bundle, "InsertTableHeaderView", buildInsertTableHeaderViewNib);
        uikit::UINib::registerNib(bundle, "InsertSummaryTableViewCell", buildInsertSummaryTableViewCellNib);
        uikit::UINib::registerNib(bundle, "InsertionOfferTableViewCell", buildInsertionOfferTableViewCellNib);
    });
}

}  // namespace quelmoapp
