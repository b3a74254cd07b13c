#pragma once
// The root page of the more tab: a grouped list with the account row, the web
// insertion flow, sharing the application, the feedback mail, the blog, the
// affordability calculator, the information and legal pages and, in
// development builds, the developer rows. Each row opens a page through the
// navigation manager, opens an address in the system browser, or acts at
// once. It comes from the storyboard "MainStoryboard_iPhone" inside the
// navigation controller "MenuContentNavigationController"; its list content is
// the view model's. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Combine/Cancellable.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITableViewController.hpp"
#include "QuelmoApp/Classes/Presentation/Services/QMAViewControlerInstantiable.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/MainMenuAccountPresenter.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/MainMenu/QMAMainMenuViewModel.hpp"

namespace quelmoapp {

inline constexpr std::string_view QMAMainStoryboardName = "MainStoryboard_iPhone";
inline constexpr std::string_view kMenuCellIdentifier = "MenuCell";

/// Registers the storyboard in the main bundle (and the menu's nibs). Safe to call more than once.
void registerMainStoryboard();

/// The sign-in flow asks for a success message to be shown.
class AccountMessagePresentingDelegate {
public:
    virtual ~AccountMessagePresentingDelegate() = default;
    virtual void accountMessagePresentingShouldShowSuccessMessage(
        const std::shared_ptr<uikit::UIViewController>& viewController, const std::string& message) = 0;
};

class QMAMainMenuViewController : public uikit::UITableViewController,
                                  public QMAViewControlerInstantiable,
                                  public MainMenuAccountPresenterDelegate,
                                  public AccountMessagePresentingDelegate {
public:
    /// The menu of a development or release build, as the build is.
    explicit QMAMainMenuViewController(uikit::UICoder& coder);
    /// The menu over the given view model's services.
    QMAMainMenuViewController(uikit::UICoder& coder, QMAMainMenuViewModel::Services services);

    /// A new "MenuContentNavigationController" whose root is a new menu.
    static uikit::UIViewControllerPtr instance();
    /// The menu takes no parameters.
    void prepareForUse(const QMAViewControlerInstantiableParametersPtr&) override {}

    const QMAMainMenuViewModel& viewModel() const { return viewModel_; }
    MainMenuAccountPresenter& accountPresenter() { return accountPresenter_; }
    const std::shared_ptr<uikit::UIActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    /// One subscription per company header built.
    const std::vector<combine::AnyCancellable>& cancellables() const { return cancellables_; }

    // Outlet of the storyboard.
    std::weak_ptr<uikit::UILabel> versionLabel;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfSectionsInTableView(uikit::UITableView&) override { return viewModel_.sectionCount(); }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    bool implementsHeightForRowAtIndexPath() const override { return true; }
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath&) override;
    bool implementsEstimatedHeightForRowAtIndexPath() const override { return true; }
    uikit::CGFloat tableViewEstimatedHeightForRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath&) override {
        return 170;
    }
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView& tableView, long section) override;
    bool implementsHeightForHeaderInSection() const override { return true; }
    uikit::CGFloat tableViewHeightForHeaderInSection(uikit::UITableView&, long section) override;
    bool implementsEstimatedHeightForHeaderInSection() const override { return true; }
    uikit::CGFloat tableViewEstimatedHeightForHeaderInSection(uikit::UITableView&, long section) override;
    bool implementsHeightForFooterInSection() const override { return true; }
    uikit::CGFloat tableViewHeightForFooterInSection(uikit::UITableView&, long) override;
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;

    void accountPresenterShouldSignIn() override;
    void accountPresenterShouldEditProfile() override;
    void accountMessagePresentingShouldShowSuccessMessage(
        const std::shared_ptr<uikit::UIViewController>& viewController, const std::string& message) override;

private:
    void removeTableViewHeader();
    void performRowAction(QMAMainMenuRowIndex row, uikit::UITableView& tableView, const uikit::IndexPath& indexPath);
    void presentShareSheet(const uikit::IndexPath& indexPath);
    void openBlog(const uikit::IndexPath& indexPath);
    void copyInstallationToken();

    QMAMainMenuViewModel viewModel_;
    std::shared_ptr<uikit::UIActivityIndicatorView> activityIndicator_;
    MainMenuAccountPresenter accountPresenter_;
    std::vector<combine::AnyCancellable> cancellables_;
};

}  // namespace quelmoapp
