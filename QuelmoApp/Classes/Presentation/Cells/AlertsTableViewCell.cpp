#include "QuelmoApp/Classes/Presentation/Cells/AlertsTableViewCell.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"
#include "QuelmoApp/Categories/QMDESearchParameter+SubscriptionTexts.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace quelmoapp {

namespace {
template <class T>
std::shared_ptr<T> alertCellOutlet(const std::weak_ptr<T>& outlet) {
    auto view = outlet.lock();
    if (!view) foundation::fatalError("A saved-search cell's outlet is not connected");
    return view;
}

}  // namespace

bool AlertsCellViewModel::alertHasListings() const { return !alert_->itemsArray().empty(); }

void AlertsCellViewModel::configure(
    const std::function<void(const std::optional<std::string>&, const std::optional<std::string>&)>& completion) {
    title_ = alert_->name();
    long unseen = 0;
    for (const auto& item : alert_->itemsArray())
        if (!item->hasSeen()) ++unseen;
    std::optional<std::string> badge, moreItems;
    if (unseen >= 1) badge = unseen >= 100 ? std::string("99+") : std::to_string(unseen);
    if (unseen >= 4) moreItems = "+" + std::to_string(unseen - 3);
    completion(badge, moreItems);
    description_ = alertDescription();
}

std::string AlertsCellViewModel::alertDescription() const {
    auto parameter = alert_->parameter();
    if (!parameter) return {};
    const auto type = parameter->choosetype();
    const std::string typePart = type ? " " + foundation::NSLocalizedString(*type) + ", " : " ";
    std::string line = zipCityText(*parameter, true) + "," + typePart + subscriptionPriceText(*parameter);
    // The rooms label carries its own word ("from 3.5 rooms", "ab 3.5 Zimmer") in the case its language
    // writes it.
    if (auto rooms = subscriptionRoomsText(*parameter)) line += ", " + *rooms;
    return line;
}

void AlertsTableViewCell::configureWith(AlertsCellViewModel& viewModel) {
    foundation::dispatchPreconditionOnMain("AlertsTableViewCell::configureWith");
    viewModel.configure([this](const std::optional<std::string>& badge, const std::optional<std::string>& more) {
        auto badgeView = alertCellOutlet(badgeLabel);
        badgeView->setHidden(!badge);
        if (badge) badgeView->setText(*badge);
        alertCellOutlet(moreItemsLabel)->setText(more);
    });
    alertCellOutlet(titleLabel)->setText(viewModel.title());
    alertCellOutlet(descriptionLabel)->setText(viewModel.description());
    alertCellOutlet(stackViewHeightConstraint)->setConstant(viewModel.alertHasListings() ? imagesStackViewHeight : 0);
}

void AlertsTableViewCell::configureWithImage(uikit::UIImagePtr image, long slot) {
    const std::weak_ptr<uikit::UIImageView>* slots[] = {&firstImageView, &secondImageView, &thirdImageView};
    if (slot >= 0 && slot < 3) {
        alertCellOutlet(*slots[slot])->setImage(std::move(image));
        return;
    }
    for (const auto* view : slots) alertCellOutlet(*view)->setImage(nullptr);
}

unsigned long long AlertsTableViewCell::accessibilityTraits() const {
    auto traits = UITableViewCell::accessibilityTraits();
    return isSelected() ? traits | uikit::UIAccessibilityTraitSelected : traits;
}

void QMASearchParameterCell::configureWithModel(const QMASearchHistoryViewModel& model,
                                                std::shared_ptr<quelmodal::QMDESearchParameter> searchParameter) {
    foundation::dispatchPreconditionOnMain("QMASearchParameterCell::configureWithModel");
    alertCellOutlet(titleLabel)->setText(foundation::NSLocalizedString("history.search"));
    alertCellOutlet(titleValue)->setText(model.title);
    alertCellOutlet(objectTypeValue)->setText(model.objectType);
    alertCellOutlet(paramValue1)->setText(model.locationText);
    alertCellOutlet(paramLabel2)->setText(model.priceLabel);
    alertCellOutlet(paramValue2)->setText(model.priceValue);
    alertCellOutlet(paramLabel3)->setText(model.roomsLabel);
    alertCellOutlet(paramValue3)->setText(model.roomsValue);
    setBackgroundColor(quelmoWhite());
    parameter = std::move(searchParameter);

    auto button = alertCellOutlet(subscribeButton);
    const bool exists = quelmodal::QMDServiceFactory::objectService()->existsAlertWithParameter(parameter);
    button->setEnabled(!exists);
    button->setBackgroundColor(exists ? quelmoGrey40() : quelmoBlue60());
    button->setTitle(
        foundation::NSLocalizedString(exists ? "searchSubscription.created.title" : "searchSubscription.button.title"),
        uikit::UIControlStateNormal);
    button->setTintColor(quelmoWhite());
}

void QMASearchParameterCell::subscribeAction() {
    if (auto target = delegate.lock()) target->cellDidPressSubscribe(*this, parameter);
}

void QMASearchParameterCell::deleteAction() {
    if (auto target = delegate.lock()) target->cellDidPressDelete(*this);
}

namespace {
constexpr uikit::CGFloat alertNibWidth = 375;
constexpr uikit::CGFloat alertRowMargin = 16;

std::shared_ptr<uikit::UILabel> alertNibLabel(const uikit::UIViewPtr& parent, uikit::CGRect frame,
                                              uikit::UIFontTextStyle style, const uikit::UIColor& color,
                                              unsigned autoresizing, long lines = 1) {
    auto label = std::make_shared<uikit::UILabel>(frame);
    label->setFont(uikit::UIFont::preferredFontForTextStyle(style));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    label->setAutoresizingMask(autoresizing);
    parent->addSubview(label);
    return label;
}
}  // namespace

void registerAlertsTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "AlertsTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto cell = std::make_shared<AlertsTableViewCell>("AlertsTableViewCell");
            cell->setFrame(uikit::CGRect{0, 0, alertNibWidth, 154});
            auto content = cell->contentView();
            const auto width = alertNibWidth - 2 * alertRowMargin;
            constexpr uikit::CGFloat badgeWidth = 40;
            auto title = alertNibLabel(content, {alertRowMargin, 12, width - badgeWidth - 8, 22},
                                       uikit::UIFontTextStyle::headline, quelmoGrey90(), uikit::UIViewAutoresizingNone);
            // The count of unseen listings: white on the brand colour, a capsule at the trailing edge.
            auto badge =
                alertNibLabel(content, {alertNibWidth - alertRowMargin - badgeWidth, 12, badgeWidth, 22},
                              uikit::UIFontTextStyle::footnote, quelmoWhiteCTA(), uikit::UIViewAutoresizingNone);
            badge->setFont(uikit::UIFont::boldSystemFontOfSize(badge->font()->pointSize()));
            badge->setTextAlignment(uikit::NSTextAlignment::center);
            badge->setBackgroundColor(quelmoMagenta50CTA());
            badge->layer()->setCornerRadius(11);
            badge->setClipsToBounds(true);
            auto description =
                alertNibLabel(content, {alertRowMargin, 38, width, 40}, uikit::UIFontTextStyle::subheadline,
                              quelmoGrey60(), uikit::UIViewAutoresizingNone, 2);
            description->setLineBreakMode(uikit::NSLineBreakMode::byTruncatingTail);
            auto pictures = uikit::UIView::create(uikit::CGRect{alertRowMargin, 82, width, 60});
            pictures->setClipsToBounds(true);
            content->addSubview(pictures);
            std::shared_ptr<uikit::UIImageView> views[3];
            for (int i = 0; i < 3; ++i) {
                views[i] = std::make_shared<uikit::UIImageView>(uikit::CGRect{i * 88.0, 0, 80, 60});
                views[i]->setContentMode(uikit::UIViewContentMode::scaleAspectFill);
                views[i]->setClipsToBounds(true);
                views[i]->setBackgroundColor(quelmoGrey20());
                views[i]->layer()->setCornerRadius(4);
                pictures->addSubview(views[i]);
            }
            auto more = alertNibLabel(pictures, {3 * 88.0, 0, 64, 60}, uikit::UIFontTextStyle::headline, quelmoGrey90(),
                                      uikit::UIViewAutoresizingNone);
            // One chain from the top to the bottom of the row: the picture row's height constraint
            // (60 or 0) decides the row's height.
            for (const uikit::UIViewPtr& view :
                 std::initializer_list<uikit::UIViewPtr>{title, badge, description, pictures})
                view->setTranslatesAutoresizingMaskIntoConstraints(false);
            auto height =
                pictures->heightAnchor().constraintEqualToConstant(AlertsTableViewCell::imagesStackViewHeight);
            uikit::NSLayoutConstraint::activateConstraints({
                title->topAnchor().constraintEqualTo(content->topAnchor(), 12),
                title->leadingAnchor().constraintEqualTo(content->leadingAnchor(), alertRowMargin),
                title->trailingAnchor().constraintEqualTo(badge->leadingAnchor(), -8),
                badge->topAnchor().constraintEqualTo(content->topAnchor(), 12),
                badge->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -alertRowMargin),
                badge->widthAnchor().constraintEqualToConstant(badgeWidth),
                badge->heightAnchor().constraintEqualToConstant(22),
                description->topAnchor().constraintEqualTo(title->bottomAnchor(), 4),
                description->leadingAnchor().constraintEqualTo(content->leadingAnchor(), alertRowMargin),
                description->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -alertRowMargin),
                pictures->topAnchor().constraintEqualTo(description->bottomAnchor(), 4),
                pictures->leadingAnchor().constraintEqualTo(content->leadingAnchor(), alertRowMargin),
                pictures->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -alertRowMargin),
                height,
                pictures->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -12),
            });
            cell->titleLabel = title;
            cell->badgeLabel = badge;
            cell->descriptionLabel = description;
            cell->firstImageView = views[0];
            cell->secondImageView = views[1];
            cell->thirdImageView = views[2];
            cell->moreItemsLabel = more;
            cell->stackViewHeightConstraint = height;
            return {cell};
        });
}

std::shared_ptr<QMASearchParameterCell> makeSearchParameterCell() {
    auto cell = std::make_shared<QMASearchParameterCell>("SearchParameterCell");
    cell->setFrame(uikit::CGRect{0, 0, alertNibWidth, 212});
    cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
    auto content = cell->contentView();
    const auto width = alertNibWidth - 2 * alertRowMargin;
    const auto flexible = uikit::UIViewAutoresizingFlexibleWidth;
    cell->titleLabel = alertNibLabel(content, {alertRowMargin, 12, width, 18}, uikit::UIFontTextStyle::footnote,
                                     quelmoGrey60(), flexible);
    cell->titleValue = alertNibLabel(content, {alertRowMargin, 32, width, 22}, uikit::UIFontTextStyle::headline,
                                     quelmoGrey90(), flexible);
    cell->objectTypeValue = alertNibLabel(content, {alertRowMargin, 56, width, 20}, uikit::UIFontTextStyle::subheadline,
                                          quelmoGrey90(), flexible);
    cell->paramValue1 = alertNibLabel(content, {alertRowMargin, 78, width, 20}, uikit::UIFontTextStyle::subheadline,
                                      quelmoGrey90(), flexible);
    // Price and rooms: the criterion's name at the leading edge, its range at the trailing edge.
    constexpr uikit::CGFloat nameWidth = 120;
    const uikit::CGRect names[] = {{alertRowMargin, 100, nameWidth, 20}, {alertRowMargin, 122, nameWidth, 20}};
    const uikit::CGRect values[] = {{alertRowMargin + nameWidth + 8, 100, width - nameWidth - 8, 20},
                                    {alertRowMargin + nameWidth + 8, 122, width - nameWidth - 8, 20}};
    std::shared_ptr<uikit::UILabel> nameLabels[2], valueLabels[2];
    for (int i = 0; i < 2; ++i) {
        nameLabels[i] = alertNibLabel(content, names[i], uikit::UIFontTextStyle::subheadline, quelmoGrey60(),
                                      uikit::UIViewAutoresizingNone);
        valueLabels[i] =
            alertNibLabel(content, values[i], uikit::UIFontTextStyle::subheadline, quelmoGrey90(), flexible);
        valueLabels[i]->setTextAlignment(uikit::NSTextAlignment::right);
    }
    cell->paramLabel2 = nameLabels[0];
    cell->paramValue2 = valueLabels[0];
    cell->paramLabel3 = nameLabels[1];
    cell->paramValue3 = valueLabels[1];
    constexpr uikit::CGFloat deleteWidth = 120;
    auto subscribe = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    subscribe->setFrame(uikit::CGRect{alertRowMargin, 154, width - deleteWidth - 8, 44});
    subscribe->setAutoresizingMask(flexible);
    subscribe->titleLabel()->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::headline));
    subscribe->layer()->setCornerRadius(4);
    // Disabled (the search is an alert already), the title stays in the tint's white on the grey, instead
    // of the platform's disabled grey, which does not read on it.
    subscribe->setTitleColor(quelmoWhite(), uikit::UIControlStateDisabled);
    auto remove = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    remove->setFrame(uikit::CGRect{alertNibWidth - alertRowMargin - deleteWidth, 154, deleteWidth, 44});
    remove->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    qmuibase::setStringId(*remove, "button.delete");
    remove->setTitleColor(quelmoOrange90(), uikit::UIControlStateNormal);
    remove->titleLabel()->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::headline));
    content->addSubview(subscribe);
    content->addSubview(remove);
    subscribe->addTarget(cell, uikit::selector<&QMASearchParameterCell::subscribeAction>("subscribeAction:"),
                         uikit::UIControlEventTouchUpInside);
    remove->addTarget(cell, uikit::selector<&QMASearchParameterCell::deleteAction>("deleteAction:"),
                      uikit::UIControlEventTouchUpInside);
    cell->subscribeButton = subscribe;
    cell->deleteButton = remove;
    return cell;
}

}  // namespace quelmoapp
