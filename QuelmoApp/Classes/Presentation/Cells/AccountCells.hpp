#pragma once
// The main menu's account rows, the success banner and the section header.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/SDKs/CellRegistration/CellRegistration.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMLabel.hpp"

namespace quelmodal {
class QMDRemoteConfigOverrideEntry;
}

namespace quelmoapp {

/// The signed-in user's attributes as the user pool gives them.
struct UserAttributes {
    std::optional<std::string> username, email, image, firstName, lastName;
};

class AccountSignInCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    using UITableViewCell::UITableViewCell;
    void awakeFromNib() override;
    void actionSignIn();
    void actionSignUp();

    std::function<void()> onSignInAction;
    std::function<void()> onSignUpAction;
};

class AccountDetailsCellViewModel {
public:
    explicit AccountDetailsCellViewModel(UserAttributes attributes) : attributes(std::move(attributes)) {}
    UserAttributes attributes;
};

class AccountDetailsCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    using UITableViewCell::UITableViewCell;
    void awakeFromNib() override;
    void configureWith(std::shared_ptr<AccountDetailsCellViewModel> model);
    void actionEditProfile();

    std::weak_ptr<QMLabel> emailLabel;
    std::function<void()> onViewAccountAction;
    std::shared_ptr<AccountDetailsCellViewModel> model;
};

class AccountSuccessView : public uikit::UIView, public cellregistration::NibLoadable {
public:
    using UIView::UIView;
    void setupWith(const std::string& message);
    /// Takes its content view's frame, so a table header fits its content.
    void layoutSubviews() override;
    std::weak_ptr<uikit::UILabel> bodyLabel;
};

class QMASubmenuSectionHeaderView : public uikit::UIView, public cellregistration::NibLoadable {
public:
    using UIView::UIView;
    std::weak_ptr<uikit::UILabel> headerLabel;
    std::weak_ptr<uikit::UILabel> infoLabel;
};

/// The debug row of one Boolean remote-configuration override.
class QMARemoteConfigOverrideBooleanEntryCell : public uikit::UITableViewCell, public cellregistration::NibReusable {
public:
    static constexpr std::string_view kCellIdentifier = "QMARemoteConfigOverrideBooleanEntryCell";
    static constexpr double kRowHeight = 79;
    static std::string defaultReuseIdentifier() { return std::string(kCellIdentifier); }
    static std::string defaultNibName() { return std::string(kCellIdentifier); }

    using UITableViewCell::UITableViewCell;
    void configureWithRepresentedObject(std::shared_ptr<quelmodal::QMDRemoteConfigOverrideEntry> entry);
    void valueSwitchAction();
    void activeSwitchAction();

    std::weak_ptr<uikit::UILabel> activeLabel, parameterNameLabel, remoteValueLabel;
    std::weak_ptr<uikit::UISwitch> valueSwitchControl, activeSwitchControl;
    std::shared_ptr<quelmodal::QMDRemoteConfigOverrideEntry> representedObject;
};

/// Registers the nibs of the account rows, the banner, the section header and the override row.
void registerAccountAndMenuNibs();

}  // namespace quelmoapp
