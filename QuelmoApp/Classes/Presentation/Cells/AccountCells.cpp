#include "QuelmoApp/Classes/Presentation/Cells/AccountCells.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIControl.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIButton+QMUILocalization.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAColorTokens.hpp"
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
    setNeedsLayout();
}

void AccountSuccessView::layoutSubviews() {
    UIView::layoutSubviews();
    if (subviews().empty()) return;
    // The content spans the banner's width and is as tall as its message needs.
    const auto& content = subviews().front();
    if (auto label = bodyLabel.lock(); label && label->superview() == content) {
        const auto insets = safeAreaInsets();
        const auto left = std::max<uikit::CGFloat>(16, insets.left + 16);
        const auto width =
            std::max<uikit::CGFloat>(0, bounds().width() - left - std::max<uikit::CGFloat>(16, insets.right + 16));
        const auto height = label->text() && !label->text()->empty() ? std::ceil(label->sizeThatFits({width, 0}).height)
                                                                     : uikit::CGFloat(0);
        label->setFrame({left, 12, width, height});
        content->setFrame({0, 0, bounds().width(), height + 24});
    }
    setFrame(content->frame());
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

// The rows' side margin and the height of their buttons, at least a finger's width.
constexpr uikit::CGFloat accountRowMargin = 16;
constexpr uikit::CGFloat accountButtonHeight = 44;
constexpr uikit::CGFloat accountNibWidth = 375;

enum class AccountButtonStyle { filled, outlined, link };

// Placed by constraints.
std::shared_ptr<uikit::UIButton> accountNibButton(const uikit::UIViewPtr& parent, std::string_view titleKey,
                                                  AccountButtonStyle style) {
    auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::custom);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    qmuibase::setStringId(*button, titleKey);
    button->titleLabel()->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::headline));
    switch (style) {
        case AccountButtonStyle::filled:
            button->setBackgroundColor(quelmoMagenta50CTA());
            button->setTitleColor(quelmoWhiteCTA(), uikit::UIControlStateNormal);
            button->layer()->setCornerRadius(4);
            break;
        case AccountButtonStyle::outlined:
            button->setBackgroundColor(quelmoBlue0());
            button->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
            button->layer()->setCornerRadius(4);
            break;
        case AccountButtonStyle::link:
            button->setTitleColor(quelmoBlue60(), uikit::UIControlStateNormal);
            button->setContentHorizontalAlignment(uikit::UIControlContentHorizontalAlignment::leading);
            break;
    }
    parent->addSubview(button);
    return button;
}

std::shared_ptr<uikit::UILabel> accountNibLabel(uikit::CGRect frame, uikit::UIFontTextStyle style,
                                                const uikit::UIColor& color, long lines = 1) {
    auto label = std::make_shared<uikit::UILabel>(frame);
    label->setFont(uikit::UIFont::preferredFontForTextStyle(style));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    label->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    return label;
}

NibObjects buildAccountSignInCellNib(const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<AccountSignInCell>("AccountSignInCell");
    cell->setFrame({0, 0, accountNibWidth, accountButtonHeight + 2 * 12});
    auto content = cell->contentView();
    // Two buttons side by side in a stack that shares the row equally between them; the stack gives the row
    // its height, as the menu sizes its rows by their content.
    auto buttons = std::make_shared<uikit::UIStackView>(
        uikit::CGRect{accountRowMargin, 12, accountNibWidth - 2 * accountRowMargin, accountButtonHeight});
    buttons->setAxis(uikit::UILayoutConstraintAxis::horizontal);
    buttons->setDistribution(uikit::UIStackViewDistribution::fillEqually);
    buttons->setSpacing(12);
    buttons->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(buttons);
    auto signIn = accountNibButton(buttons, "more.account.signin.button", AccountButtonStyle::filled);
    auto signUp = accountNibButton(buttons, "more.account.signup.button", AccountButtonStyle::outlined);
    for (const auto& button : {signIn, signUp}) {
        // A German title needs most of its half of a phone's row: it shrinks a little rather than truncate.
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setMinimumScaleFactor(0.75);
        buttons->addArrangedSubview(button);
    }
    uikit::NSLayoutConstraint::activateConstraints({
        buttons->leadingAnchor().constraintEqualTo(content->leadingAnchor(), accountRowMargin),
        buttons->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -accountRowMargin),
        buttons->topAnchor().constraintEqualTo(content->topAnchor(), 12),
        buttons->heightAnchor().constraintEqualToConstant(accountButtonHeight),
        buttons->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -12),
    });
    signIn->addTarget(cell, uikit::selector<&AccountSignInCell::actionSignIn>("actionSignIn"),
                      uikit::UIControlEventTouchUpInside);
    signUp->addTarget(cell, uikit::selector<&AccountSignInCell::actionSignUp>("actionSignUp"),
                      uikit::UIControlEventTouchUpInside);
    return {cell};
}

NibObjects buildAccountDetailsCellNib(const std::shared_ptr<foundation::NSObject>&) {
    auto cell = std::make_shared<AccountDetailsCell>("AccountDetailsCell");
    cell->setFrame({0, 0, accountNibWidth, 12 + 22 + accountButtonHeight + 4});
    auto content = cell->contentView();
    auto email = std::make_shared<QMLabel>(uikit::CGRect{});
    email->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::headline));
    email->setTextColor(quelmoGrey90());
    content->addSubview(email);
    auto view = accountNibButton(content, "more.account.view.button", AccountButtonStyle::link);
    // The address above its link; the two give the row its height.
    email->setTranslatesAutoresizingMaskIntoConstraints(false);
    uikit::NSLayoutConstraint::activateConstraints({
        email->leadingAnchor().constraintEqualTo(content->leadingAnchor(), accountRowMargin),
        email->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -accountRowMargin),
        email->topAnchor().constraintEqualTo(content->topAnchor(), 12),
        email->heightAnchor().constraintEqualToConstant(22),
        view->leadingAnchor().constraintEqualTo(content->leadingAnchor(), accountRowMargin),
        view->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -accountRowMargin),
        view->topAnchor().constraintEqualTo(email->bottomAnchor()),
        view->heightAnchor().constraintEqualToConstant(accountButtonHeight),
        view->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -4),
    });
    view->addTarget(cell, uikit::selector<&AccountDetailsCell::actionEditProfile>("actionEditProfile"),
                    uikit::UIControlEventTouchUpInside);
    cell->emailLabel = email;
    return {cell};
}

NibObjects buildAccountSuccessViewNib(const std::shared_ptr<foundation::NSObject>&) {
    auto view = std::make_shared<AccountSuccessView>(uikit::CGRect{0, 0, accountNibWidth, 64});
    auto content = uikit::UIView::create(uikit::CGRect{0, 0, accountNibWidth, 64});
    content->setBackgroundColor(quelmoGreen0());
    content->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth);
    auto body = accountNibLabel({accountRowMargin, 12, accountNibWidth - 2 * accountRowMargin, 40},
                                uikit::UIFontTextStyle::subheadline, quelmoGreen90(), 0);
    content->addSubview(body);
    view->addSubview(content);
    view->bodyLabel = body;
    return {view};
}

NibObjects buildSubmenuSectionHeaderNib(const std::shared_ptr<foundation::NSObject>&) {
    auto view = std::make_shared<QMASubmenuSectionHeaderView>(uikit::CGRect{0, 0, accountNibWidth, 60});
    const auto width = accountNibWidth - 2 * accountRowMargin;
    auto header = accountNibLabel({accountRowMargin, 12, width, 22}, uikit::UIFontTextStyle::headline, quelmoGrey90());
    auto info = accountNibLabel({accountRowMargin, 36, width, 18}, uikit::UIFontTextStyle::footnote, quelmoGrey60());
    view->addSubview(header);
    view->addSubview(info);
    view->headerLabel = header;
    view->infoLabel = info;
    return {view};
}

NibObjects buildOverrideEntryCellNib(const std::shared_ptr<foundation::NSObject>&) {
    using Cell = QMARemoteConfigOverrideBooleanEntryCell;
    auto cell = std::make_shared<Cell>(std::string(Cell::kCellIdentifier));
    cell->setFrame(uikit::CGRect{0, 0, accountNibWidth, Cell::kRowHeight});
    auto content = cell->contentView();
    const auto trailing = accountNibWidth - accountRowMargin;
    auto name = accountNibLabel({accountRowMargin, 8, trailing - 51 - 8 - accountRowMargin, 22},
                                uikit::UIFontTextStyle::body, quelmoGrey90());
    name->setLineBreakMode(uikit::NSLineBreakMode::byTruncatingMiddle);
    auto remote = accountNibLabel({trailing - 51, 8, 51, 22}, uikit::UIFontTextStyle::body, quelmoGrey60());
    remote->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
    remote->setTextAlignment(uikit::NSTextAlignment::right);
    auto active = accountNibLabel({accountRowMargin, 44, 80, 22}, uikit::UIFontTextStyle::subheadline, quelmoGrey60());
    active->setAutoresizingMask(uikit::UIViewAutoresizingNone);
    active->setText("Active");
    auto activeSwitch = std::make_shared<uikit::UISwitch>(uikit::CGRect{accountRowMargin + 88, 40, 51, 31});
    auto valueSwitch = std::make_shared<uikit::UISwitch>(uikit::CGRect{trailing - 51, 40, 51, 31});
    valueSwitch->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleLeftMargin);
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
