#pragma once
// The cell of picker rows ("Picker", "DateRangePicker", "DatePicker"): its
// button shows the current choice and opens an overlay (a wheel, an options
// table or a date picker) whose choice goes back into the row. Wheel and date
// overlays close 0.75 s after the last change; rows with
// "ShouldPostNotifications" also announce the pick with the previous value.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Timer.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOptionsViewController/QMUIVCOptionsViewController.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCValuePickerShowingNotification = "QMUIVCValuePickerShownNotification";
inline constexpr std::string_view QMUIVCValuePickedNotification = "QMUIVCValuePickedNotification";
inline constexpr std::string_view QMUIVCUserInfoKeyPickerFieldName = "QMUIVCUserInfoKeyPickerFieldName";
inline constexpr std::string_view QMUIVCUserInfoKeyPickedValue = "QMUIVCUserInfoKeyPickedValue";
inline constexpr std::string_view QMUIVCUserInfoKeyPreviousValue = "QMUIVCUserInfoKeyPreviousValue";

/// How long a wheel or date overlay stays open after the last change.
inline constexpr double kQMUIVCPickerDismissDelay = 0.75;

class QMUIVCPickerCell : public QMUIVCFormCell,
                         public QMUIVCPickerHandler,
                         public QMUIVCTableHandler,
                         public QMUIVCDatePickerHandler {
public:
    using QMUIVCFormCell::QMUIVCFormCell;

    const std::shared_ptr<foundation::Timer>& dismissTimer() const { return dismissTimer_; }
    const foundation::Value& oldValue() const { return oldValue_; }
    bool isRootView() const { return isRootView_; }
    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<uikit::UILabel>& v) { label_ = v; }
    std::shared_ptr<uikit::UIButton> button() const { return button_.lock(); }
    void setButton(const std::shared_ptr<uikit::UIButton>& v) { button_ = v; }

    // The date overlay.
    void viewControllerDateSelected(QMUIVCOptionsViewController& viewController, foundation::Date date) override;
    // The options table.
    long numberOfSectionsInTableView(uikit::UITableView&) override { return 1; }
    long tableViewNumberOfRowsInSection(uikit::UITableView& tableView, long section) override;
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(uikit::UITableView&, long) override;
    std::optional<std::string> tableViewTitleForFooterInSection(uikit::UITableView&, long) override {
        return std::string();
    }
    std::optional<uikit::IndexPath> tableViewWillDeselectRowAtIndexPath(uikit::UITableView& tableView,
                                                                        const uikit::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(uikit::UITableView& tableView, const uikit::IndexPath& indexPath) override;
    // The wheel.
    long numberOfComponentsInPickerView(uikit::UIPickerView&) override { return 1; }
    long pickerViewNumberOfRowsInComponent(uikit::UIPickerView& pickerView, long component) override;
    std::optional<std::string> pickerViewTitleForRow(uikit::UIPickerView& pickerView, long row,
                                                     long component) override;
    void pickerViewDidSelectRow(uikit::UIPickerView& pickerView, long row, long component) override;

    /// The form, else the window's root controller (or what it presents).
    uikit::UIViewControllerPtr viewController();
    /// A row without a value first gets one (now for dates, else its default).
    void configureCell() override;
    void makeFirstResponder() override;
    void showPickerAction(const std::shared_ptr<foundation::NSObject>& sender);
    void updateValueLabel();
    /// Closes a wheel or date overlay, then announces a changed pick.
    void dismissDelayed();
    std::string labelForOptionWithValue(const foundation::Value& value) const;
    long indexForSelectedOption() const;
    /// Day, month and year through the format, else the locale's short date.
    static std::string dateStringFromDate(foundation::Date date, const std::optional<std::string>& format);
    /// After a table pick: writes the value, then announces it.
    void postValueSelectedNotification(const foundation::Value& value);

private:
    void scheduleDismissTimer();
    void postPicked();
    std::shared_ptr<QMUIVCPickerCell> self();

    std::shared_ptr<foundation::Timer> dismissTimer_;
    foundation::Value oldValue_;
    bool isRootView_ = false;
    std::weak_ptr<uikit::UILabel> label_;
    std::weak_ptr<uikit::UIButton> button_;
};

}  // namespace qmuiviewcontrollers
