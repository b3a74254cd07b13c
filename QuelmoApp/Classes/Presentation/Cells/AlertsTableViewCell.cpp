#include "QuelmoApp/Classes/Presentation/Cells/AlertsTableViewCell.hpp"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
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

std::string alertLowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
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
    if (auto rooms = subscriptionRoomsText(*parameter))
        line += ", " + alertLowercased(*rooms) + " " + foundation::NSLocalizedString("watchlist.rooms");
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

void registerAlertsTableViewCellNib() {
    uikit::UINib::registerNib(
        foundation::Bundle::mainBundle()->bundlePath(), "AlertsTableViewCell",
        [](const std::shared_ptr<foundation::NSObject>&) -> std::vector<std::shared_ptr<foundation::NSObject>> {
            auto cell = std::make_shared<AlertsTableViewCell>("AlertsTableViewCell");
            cell->setFrame(uikit::CGRect{0, 0, 375, 140});
            auto content = cell->contentView();
            auto label = [&content](uikit::CGRect frame) {
                auto made = std::make_shared<uikit::UILabel>(frame);
                content->addSubview(made);
                return made;
            };
            cell->titleLabel = label({16, 8, 300, 20});
            cell->descriptionLabel = label({16, 32, 343, 36});
            cell->badgeLabel = label({320, 8, 39, 20});
            auto pictures = uikit::UIView::create(uikit::CGRect{16, 72, 343, 60});
            content->addSubview(pictures);
            std::shared_ptr<uikit::UIImageView> views[3];
            for (int i = 0; i < 3; ++i) {
                views[i] = std::make_shared<uikit::UIImageView>(uikit::CGRect{i * 84.0, 0, 80, 60});
                pictures->addSubview(views[i]);
            }
            auto more = std::make_shared<uikit::UILabel>(uikit::CGRect{256, 20, 80, 20});
            pictures->addSubview(more);
            auto height =
                pictures->heightAnchor().constraintEqualToConstant(AlertsTableViewCell::imagesStackViewHeight);
            height->setActive(true);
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
    auto content = cell->contentView();
    auto label = [&content](double y) {
        auto made = std::make_shared<uikit::UILabel>(uikit::CGRect{16, y, 343, 18});
        content->addSubview(made);
        return made;
    };
    cell->titleLabel = label(4);
    cell->titleValue = label(24);
    cell->objectTypeValue = label(44);
    cell->paramValue1 = label(64);
    cell->paramLabel2 = label(84);
    cell->paramValue2 = label(104);
    cell->paramLabel3 = label(124);
    cell->paramValue3 = label(144);
    auto subscribe = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    subscribe->setFrame(uikit::CGRect{16, 168, 200, 36});
    auto remove = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    remove->setFrame(uikit::CGRect{230, 168, 129, 36});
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
