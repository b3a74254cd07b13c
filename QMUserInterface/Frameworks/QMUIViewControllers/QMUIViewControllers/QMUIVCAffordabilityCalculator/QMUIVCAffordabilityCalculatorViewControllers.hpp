#pragma once
// The screens of the affordability calculator, all from the storyboard
// "QMUIVCAffordabilityCalculator" of the view-controller resource bundle: the
// form container (its initial controller, embedding the form), the info
// screen and the result screen, which the container pushes on its navigation
// controller. Page names and events go out only through the optional tracking
// blocks. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIStackView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorForm.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCBudgetCalculator.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormViewController.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCAffordabilityCalculatorStoryboardName = "QMUIVCAffordabilityCalculator";
inline constexpr std::string_view QMUIVCAffordabilityCalculatorInfoSceneIdentifier =
    "QMUIVCAffordabilityCalculatorInfoViewController";
inline constexpr std::string_view QMUIVCAffordabilityCalculatorResultSceneIdentifier =
    "AffordabilityCalculatorResultViewController";
inline constexpr std::string_view QMUIVCAffordabilityCalculatorResultCellIdentifier =
    "QMUIVCAffordabilityCalculatorResultTableViewCell";

/// A page name or an event name; screens call it only when it is set.
using QMUIVCAffordabilityCalculatorTracking = std::function<void(const std::string&)>;

/// The calculator's storyboard in the view-controller resource bundle; null without that bundle.
std::shared_ptr<uikit::UIStoryboard> affordabilityCalculatorStoryboard();

class QMUIVCAffordabilityCalculatorFormViewController : public QMUIVCFormViewController {
public:
    using QMUIVCFormViewController::QMUIVCFormViewController;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    /// A fresh form from the resource bundle, its fields empty; without one the form stays as it is.
    void loadForm();
    /// Validation; when it fails the validation alert goes on the top-most controller.
    bool isInputValid() override;
    /// See validateAffordabilityCalculatorForm: a missing form is no valid input.
    bool validateForm();
    /// Hands the amounts and tracking to the result screen; form data go to no consumer.
    void prepare(uikit::UIStoryboardSegue& segue, const std::shared_ptr<foundation::NSObject>& sender) override;

    double personIncome = 0;
    double ownAssets = 0;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorFormPageNameTracking;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorFormPageNameTrackingNoNetMetrix;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorFormEventTracking;
};

class QMUIVCAffordabilityCalculatorResultTableViewCell : public uikit::UITableViewCell {
public:
    using uikit::UITableViewCell::UITableViewCell;
    void resultCellTitle(const std::string& title, const std::string& resultCellContent, long forRow);

    std::weak_ptr<uikit::UILabel> affordabilityCalculatorResultTableViewCellTitle;
    std::weak_ptr<uikit::UILabel> affordabilityCalculatorResultTableViewCellNumber;
    std::weak_ptr<uikit::UIStackView> stackView;
    std::weak_ptr<uikit::UIView> backgroundColorView;
};

class QMUIVCAffordabilityCalculatorResultViewController : public uikit::UIViewController,
                                                          public uikit::UITableViewDataSource,
                                                          public uikit::UITableViewDelegate {
public:
    using uikit::UIViewController::UIViewController;

    void viewDidLoad() override;
    /// The share sheet with the result as text; its outcome goes to the event block.
    void shareAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// The share sheet presented last, while something else keeps it.
    std::shared_ptr<uikit::UIActivityViewController> presentedShareSheet() const { return shareSheet_.lock(); }
    unsigned long neededHightOfFooterToCoverRest() const;

    long numberOfSectionsInTableView(uikit::UITableView&) override { return 2; }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return 4; }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    bool implementsHeightForHeaderInSection() const override { return true; }
    bool implementsHeightForFooterInSection() const override { return true; }
    uikit::UIViewPtr tableViewViewForHeaderInSection(uikit::UITableView& tableView, long section) override;
    uikit::CGFloat tableViewHeightForHeaderInSection(uikit::UITableView& tableView, long section) override;
    uikit::UIViewPtr tableViewViewForFooterInSection(uikit::UITableView& tableView, long section) override;
    uikit::CGFloat tableViewHeightForFooterInSection(uikit::UITableView& tableView, long section) override;

    std::shared_ptr<QMUIVCBuyingPriceModel> buyingPriceModel;
    std::shared_ptr<QMUIVCAffordabilityCalculatorResultModel> affordabilityCalculatorResultModel;
    std::weak_ptr<uikit::UIBarButtonItem> shareButton;
    std::weak_ptr<uikit::UIButton> bottomShareButton;
    std::weak_ptr<uikit::UITableView> tableView;
    double personIncome = 0;
    double ownAssets = 0;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorResultPageNameTracking;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorResultPageNameTrackingNoNetMetrix;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorResultEventTracking;

private:
    std::weak_ptr<uikit::UIActivityViewController> shareSheet_;
};

class QMUIVCAffordabilityCalculatorInfoViewController : public uikit::UIViewController {
public:
    using uikit::UIViewController::UIViewController;
    void viewDidLoad() override;

    std::weak_ptr<uikit::UILabel> info;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorInfoPageNameTracking;
};

class QMUIVCAffordabilityCalculatorFormContainerViewController : public uikit::UIViewController {
public:
    using uikit::UIViewController::UIViewController;

    void viewDidLoad() override;
    void prepare(uikit::UIStoryboardSegue& segue, const std::shared_ptr<foundation::NSObject>& sender) override;

    void resetInputValuesButtonAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// Valid input shows the result; invalid input leaves the form as typed behind the alert.
    void calculateButtonAction(const std::shared_ptr<foundation::NSObject>& sender);
    void infoButtonAction(const std::shared_ptr<foundation::NSObject>& sender);
    void resetInputValues();
    void prepareToShowCalculatorInfo();
    void prepareToShowCalculatorResult();

    std::shared_ptr<QMUIVCAffordabilityCalculatorFormViewController> affordabilityCalculatorFormViewController;
    double personIncome = 0;
    double ownAssets = 0;
    std::weak_ptr<uikit::UILabel> instructions;
    std::weak_ptr<uikit::UIButton> resetInputValuesButton;
    std::weak_ptr<uikit::UIButton> calculateButton;
    std::weak_ptr<uikit::UIBarButtonItem> infoPopoverButton;
    std::weak_ptr<uikit::UIButton> infoButton;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorFormContainerPageNameTracking;
    QMUIVCAffordabilityCalculatorTracking affordabilityCalculatorFormContainerEventTracking;
};

}  // namespace qmuiviewcontrollers
