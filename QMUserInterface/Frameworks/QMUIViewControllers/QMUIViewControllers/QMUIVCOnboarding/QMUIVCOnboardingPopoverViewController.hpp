#pragma once
// The popover of one coach-mark step. The controller, its four step views and
// the rows view's cell come from the storyboard "QMUIVCOnboarding" of the
// view-controller resource bundle; preparing fills the view of the step's
// style, sizes the popover to it and anchors it. One controller serves one
// step; the user's tap outside dismisses it, and the delegate goes on. Main
// thread only.

#include <memory>
#include <string_view>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UITableViewCell.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingStep.hpp"

namespace uikit {
class UICoder;
}

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCOnboardingStoryboardName = "QMUIVCOnboarding";
inline constexpr std::string_view QMUIVCOnboardingIconTextRowCellReuseIdentifier = "IconTextRowCell";
/// Every row of a rows step is this high, so the popover grows by it per row.
inline constexpr uikit::CGFloat QMUIVCOnboardingIconTextRowHeight = 60;

class QMUIVCOnboardingTextView : public uikit::UIView {
public:
    using uikit::UIView::UIView;
    void prepare(const std::shared_ptr<QMUIVCOnboardingTextStep>& withStep);
    const std::shared_ptr<QMUIVCOnboardingTextStep>& step() const { return step_; }

    std::weak_ptr<uikit::UILabel> textLabel;

private:
    std::shared_ptr<QMUIVCOnboardingTextStep> step_;
};

class QMUIVCOnboardingTextImageView : public uikit::UIView {
public:
    using uikit::UIView::UIView;
    void prepare(const std::shared_ptr<QMUIVCOnboardingTextImageStep>& withStep);
    const std::shared_ptr<QMUIVCOnboardingTextImageStep>& step() const { return step_; }

    std::weak_ptr<uikit::UILabel> textLabel;
    std::weak_ptr<uikit::UIImageView> imageView;

private:
    std::shared_ptr<QMUIVCOnboardingTextImageStep> step_;
};

class QMUIVCOnboardingTitleTextImageView : public uikit::UIView {
public:
    using uikit::UIView::UIView;
    void prepare(const std::shared_ptr<QMUIVCOnboardingTitleTextImageStep>& withStep);
    const std::shared_ptr<QMUIVCOnboardingTitleTextImageStep>& step() const { return step_; }

    std::weak_ptr<uikit::UILabel> titleLabel;
    std::weak_ptr<uikit::UILabel> textLabel;
    std::weak_ptr<uikit::UIImageView> imageView;

private:
    std::shared_ptr<QMUIVCOnboardingTitleTextImageStep> step_;
};

class QMUIVCOnboardingIconTextRowCell : public uikit::UITableViewCell {
public:
    using uikit::UITableViewCell::UITableViewCell;

    std::weak_ptr<uikit::UIImageView> iconImageView;
    std::weak_ptr<uikit::UILabel> rowTextLabel;
};

/// The rows of a rows step, one 60-point cell each; it is its table's data source and delegate.
class QMUIVCOnboardingIconTextRowsView : public uikit::UIView,
                                         public uikit::UITableViewDataSource,
                                         public uikit::UITableViewDelegate {
public:
    using uikit::UIView::UIView;
    /// Keeps the step, reloads the rows and becomes 60 points high per row at its current width.
    void prepare(const std::shared_ptr<QMUIVCOnboardingIconTextRowsStep>& withStep);
    const std::shared_ptr<QMUIVCOnboardingIconTextRowsStep>& step() const { return step_; }

    long tableViewNumberOfRowsInSection(uikit::UITableView& tableView, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    bool implementsHeightForRowAtIndexPath() const override { return true; }
    uikit::CGFloat tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::IndexPath&) override {
        return QMUIVCOnboardingIconTextRowHeight;
    }

    std::weak_ptr<uikit::UITableView> tableView;

private:
    std::shared_ptr<QMUIVCOnboardingIconTextRowsStep> step_;
};

class QMUIVCOnboardingPopoverViewController : public uikit::UIViewController {
public:
    using uikit::UIViewController::UIViewController;
    // The segue hook stays reachable beside the step's own prepare below.
    using uikit::UIViewController::prepare;

    /// The initial controller of the storyboard; anything else there is a programming error.
    static std::shared_ptr<QMUIVCOnboardingPopoverViewController> createOnboardingPopoverViewController();

    void viewDidLoad() override;

    /// Fills the view of the step's style and makes it the whole content: the preferred content
    /// size is `with`, or the view's own bounds when `with` is 0 by 0; the popover points into
    /// `sourceRect` of `sourceView` and reports its dismissal to `delegate`.
    void prepare(const std::shared_ptr<QMUIVCOnboardingStep>& forStep, uikit::CGSize with,
                 const uikit::UIViewPtr& sourceView, uikit::CGRect sourceRect,
                 std::weak_ptr<uikit::UIPopoverPresentationControllerDelegate> delegate);

    std::shared_ptr<QMUIVCOnboardingTitleTextImageView> titleTextImageView;
    std::shared_ptr<QMUIVCOnboardingTextView> textView;
    std::shared_ptr<QMUIVCOnboardingTextImageView> textImageView;
    std::shared_ptr<QMUIVCOnboardingIconTextRowsView> iconTextRowsView;

private:
    uikit::UIViewPtr contentViewForStep(const std::shared_ptr<QMUIVCOnboardingStep>& step,
                                        uikit::UIPopoverPresentationController& popover);
    void makeTranslucent(uikit::UIView& contentView);
};

}  // namespace qmuiviewcontrollers
