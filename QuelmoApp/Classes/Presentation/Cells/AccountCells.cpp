#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideEntry.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDFirebaseService.hpp"

namespace quelmoapp {

void AccountSignInCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
}

void AccountSignInCell::actionSignIn() {
    if (onSignInAction) onSignInAction();
}

void AccountSignInCell::actionSignUp() {
    if (onSignUpAction) onSignUpAction();
}

void AccountDetailsCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
}

void AccountDetailsCell::configureWith(std::shared_ptr<AccountDetailsCellViewModel> viewModel) {
    model = std::move(viewModel);
    if (auto label = emailLabel.lock()) label->setText(model ? model->attributes.email : std::nullopt);
}

void AccountDetailsCell::actionEditProfile() {
    if (onViewAccountAction) onViewAccountAction();
}

void AccountSuccessView::setupWith(const std::string& message) {
    if (auto label = bodyLabel.lock()) label->setText(message);
}

void AccountSuccessView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!subviews().empty()) setFrame(subviews().front()->frame());
}

void QMARemoteConfigOverrideBooleanEntryCell::configureWithRepresentedObject(
    std::shared_ptr<quelmodal::QMDRemoteConfigOverrideEntry> entry) {
    representedObject = std::move(entry);
    if (!representedObject) return;
    const auto name = representedObject->name().value_or("");
    if (auto label = parameterNameLabel.lock()) label->setText(name);
    if (auto control = valueSwitchControl.lock()) control->setOn(representedObject->boolValue(), true);
    if (auto control = activeSwitchControl.lock()) control->setOn(representedObject->isActive(), true);
    auto remote = quelmodal::QMDFirebaseService::shared();
    const bool remoteValue = remote && remote->remoteConfigBoolValue(name);
    if (auto label = remoteValueLabel.lock()) label->setText(remoteValue ? "YES" : "NO");
}

void QMARemoteConfigOverrideBooleanEntryCell::valueSwitchAction() {
    auto control = valueSwitchControl.lock();
    if (representedObject && control) representedObject->setBoolValue(control->isOn());
}

void QMARemoteConfigOverrideBooleanEntryCell::activeSwitchAction() {
    auto control = activeSwitchControl.lock();
    if (representedObject && control) representedObject->setIsActive(control->isOn());
}

namespace {
using NibObjects = std::vector<std::shared_ptr<foundation::NSObject>>;

std::shared_ptr<uikit::UIButton> accountNibButton(const uikit::UIViewPtr& parent, uikit::CGRect frame) {
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::system);
    button->setFrame(frame);
    parent->addSubview(button);
    return button;
}

NibObjects buildAccountSignInCellNib(const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<AccountSignInCell>("AccountSignInCell");
    auto signIn = accountNibButton(cell->contentView(), {16, 8, 160, 44});
    auto signUp = accountNibButton(cell->contentView(), {199, 8, 160, 44});
    signIn->addTarget(cell, uikit::selector<&AccountSignInCell::actionSignIn>("actionSignIn"),
                      uikit::UIControlEventTouchUpInside);
    signUp->addTarget(cell, uikit::selector<&AccountSignInCell::actionSignUp>("actionSignUp"),
                      uikit::UIControlEventTouchUpInside);
    return {cell};
}

NibObjects buildAccountDetailsCellNib(const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<AccountDetailsCell>("AccountDetailsCell");
    auto email = std::make_shared<QMLabel>(uikit::CGRect{16, 8, 343, 20});
    cell->contentView()->addSubview(email);
    auto view = accountNibButton(cell->contentView(), {16, 32, 200, 36});
    view->addTarget(cell, uikit::selector<&AccountDetailsCell::actionEditProfile>("actionEditProfile"),
                    uikit::UIControlEventTouchUpInside);
    cell->emailLabel = email;
    return {cell};
}

NibObjects buildAccountSuccessViewNib(const std::shared_ptr<foundation::NSObject>&) {
    auto view = std::make_shared<AccountSuccessView>(uikit::CGRect{0, 0, 375, 10});
    auto content = uikit::UIView::create(uikit::CGRect{0, 0, 375, 64});
    auto body = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 12, 343, 40});
    body->setNumberOfLines(0);
    content->addSubview(body);
    view->addSubview(content);
    view->bodyLabel = body;
    return {view};
}

NibObjects buildSubmenuSectionHeaderNib(const std::shared_ptr<foundation::NSObject>&) {
    auto view = std::make_shared<QMASubmenuSectionHeaderView>(uikit::CGRect{0, 0, 375, 56});
    auto header = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 8, 343, 20});
    auto info = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 30, 343, 18});
    view->addSubview(header);
    view->addSubview(info);
    view->headerLabel = header;
    view->infoLabel = info;
    return {view};
}

NibObjects buildOverrideEntryCellNib(const std::shared_ptr<foundation::NSObject>&) {
    using Cell = QMARemoteConfigOverrideBooleanEntryCell;
    auto cell = std::make_shared<Cell>(std::string(Cell::kCellIdentifier));
    cell->setFrame(uikit::CGRect{0, 0, 375, Cell::kRowHeight});
    auto content = cell->contentView();
    auto name = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 8, 240, 20});
    auto remote = std::make_shared<uikit::UILabel>(uikit::CGRect{300, 8, 59, 20});
    auto active = std::make_shared<uikit::UILabel>(uikit::CGRect{16, 44, 80, 20});
    active->setText("Active");
    auto activeSwitch = std::make_shared<uikit::UISwitch>(uikit::CGRect{100, 40, 51, 31});
    auto valueSwitch = std::make_shared<uikit::UISwitch>(uikit::CGRect{300, 40, 51, 31});
    for (const uikit::UIViewPtr& view :
         std::initializer_list<uikit::UIViewPtr>{name, remote, active, activeSwitch, valueSwitch})
        content->addSubview(view);
    valueSwitch->addTarget(cell, uikit::selector<&Cell::valueSwitchAction>("valueSwitchAction"),
                           uikit::UIControlEventValueChanged);
    activeSwitch->addTarget(cell, uikit::selector<&Cell::activeSwitchAction>("activeSwitchAction"),
                            uikit::UIControlEventValueChanged);
    cell->parameterNameLabel = name;
    cell->remoteValueLabel = remote;
    cell->activeLabel = active;
    cell->activeSwitchControl = activeSwitch;
    cell->valueSwitchControl = valueSwitch;
    return {cell};
}
}  // namespace

void registerAccountAndMenuNibs() {
    const auto bundle = foundation::Bundle::mainBundle()->bundlePath();
    uikit::UINib::registerNib(bundle, "AccountSignInCell", buildAccountSignInCellNib);
    uikit::UINib::registerNib(bundle, "AccountDetailsCell", buildAccountDetailsCellNib);
    uikit::UINib::registerNib(bundle, "AccountSuccessView", buildAccountSuccessViewNib);
    uikit::UINib::registerNib(bundle, "QMASubmenuSectionHeaderView", buildSubmenuSectionHeaderNib);
    uikit::UINib::registerNib(bundle, "QMARemoteConfigOverrideBooleanEntryCell", buildOverrideEntryCellNib);
}

}  // namespace quelmoapp
