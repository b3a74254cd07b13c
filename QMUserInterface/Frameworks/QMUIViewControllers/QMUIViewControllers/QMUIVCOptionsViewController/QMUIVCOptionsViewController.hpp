#pragma once
// The overlay in which a picker row's value is chosen: a wheel, an options
// table, an options list, or a date picker. It only hosts the control; its
// handler (the picker cell, kept alive by the overlay while it shows)
// supplies the rows and receives the choice. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "Platform/UIKit/UIDatePicker.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
#include "Platform/UIKit/UITableView.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace qmuiviewcontrollers {

class QMUIVCOptionsViewController;

/// Receives every date the user selects in a date overlay.
class QMUIVCDatePickerHandler {
public:
    virtual ~QMUIVCDatePickerHandler() = default;
    virtual void viewControllerDateSelected(QMUIVCOptionsViewController& viewController, foundation::Date date) = 0;
};

/// Data source and delegate of the wheel.
class QMUIVCPickerHandler : public uikit::UIPickerViewDataSource, public uikit::UIPickerViewDelegate {};
/// Data source and delegate of the table.
class QMUIVCTableHandler : public uikit::UITableViewDataSource, public uikit::UITableViewDelegate {};

class QMUIVCOptionsViewController : public uikit::UIViewController {
public:
    /// A fade transition and the custom presentation style.
    QMUIVCOptionsViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::Bundle> bundle);

    static std::shared_ptr<QMUIVCOptionsViewController> createWithPickerHandler(
        std::shared_ptr<QMUIVCPickerHandler> handler);
    /// Pushes in from the right.
    static std::shared_ptr<QMUIVCOptionsViewController> createWithTableHandler(
        std::shared_ptr<QMUIVCTableHandler> handler);
    static std::shared_ptr<QMUIVCOptionsViewController> createOverlayWithTableHandler(
        std::shared_ptr<QMUIVCTableHandler> handler);
    static std::shared_ptr<QMUIVCOptionsViewController> createWithDatePickerHandler(
        std::shared_ptr<QMUIVCDatePickerHandler> handler, std::optional<foundation::Date> initialDate,
        std::optional<foundation::Date> minimumDate, std::optional<foundation::Date> maximumDate);

    void loadView() override;
    void viewDidLoad() override;
    /// A second dismissal request during the closing animation does nothing.
    void viewWillDisappear(bool animated) override;
    void dismissAction(const std::shared_ptr<foundation::NSObject>& sender);
    void dateChangedAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// The presenter dismisses the overlay, or its navigation controller pops it.
    void dismissViewController();

    const std::shared_ptr<QMUIVCPickerHandler>& pickerHandler() const { return pickerHandler_; }
    const std::shared_ptr<QMUIVCTableHandler>& tableHandler() const { return tableHandler_; }
    const std::shared_ptr<QMUIVCDatePickerHandler>& datePickerHandler() const { return datePickerHandler_; }
    /// Kept strongly, so the transition helper lives as long as the overlay.
    const std::shared_ptr<uikit::UIViewControllerTransitioningDelegate>& transitionHelper() const {
        return transitionHelper_;
    }
    void setTransitionHelper(std::shared_ptr<uikit::UIViewControllerTransitioningDelegate> helper);
    const std::optional<foundation::Date>& initialDate() const { return initialDate_; }
    const std::optional<foundation::Date>& minimumDate() const { return minimumDate_; }
    const std::optional<foundation::Date>& maximumDate() const { return maximumDate_; }
    bool canDismiss() const { return canDismiss_; }
    std::shared_ptr<uikit::UIPickerView> pickerView() const { return pickerView_.lock(); }
    std::shared_ptr<uikit::UIDatePicker> datePicker() const { return datePicker_.lock(); }
    std::shared_ptr<uikit::UITableView> tableView() const { return tableView_.lock(); }

private:
    std::shared_ptr<QMUIVCPickerHandler> pickerHandler_;
    std::shared_ptr<QMUIVCTableHandler> tableHandler_;
    std::shared_ptr<QMUIVCDatePickerHandler> datePickerHandler_;
    std::shared_ptr<uikit::UIViewControllerTransitioningDelegate> transitionHelper_;
    std::optional<foundation::Date> initialDate_;
    std::optional<foundation::Date> minimumDate_;
    std::optional<foundation::Date> maximumDate_;
    bool canDismiss_ = false;
    std::weak_ptr<uikit::UIPickerView> pickerView_;
    std::weak_ptr<uikit::UIDatePicker> datePicker_;
    std::weak_ptr<uikit::UITableView> tableView_;
};

}  // namespace qmuiviewcontrollers
