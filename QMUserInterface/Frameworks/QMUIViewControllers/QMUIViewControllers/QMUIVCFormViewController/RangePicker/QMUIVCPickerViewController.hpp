#pragma once
// The range sheet: one wheel (from) or two (from and to) over the dimmed
// screen, a title above each wheel and a Done button. It knows nothing of
// forms: it is given two lists of texts aligned as the range rows build them
// (from = [no minimum] + values, to = values + [no maximum]), keeps from never
// above to, reports every turn at once and says so before it closes. It fades
// in and out over half a second. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIPickerView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"

namespace qmuiviewcontrollers {

class QMUIVCPickerViewController;

class QMUIVCPickerViewControllerDelegate {
public:
    virtual ~QMUIVCPickerViewControllerDelegate() = default;
    /// The texts after a turn; none for no minimum, no maximum, or a sheet with one wheel.
    virtual void pickerViewControllerDidSelect(QMUIVCPickerViewController& picker,
                                               const std::optional<std::string>& fromValue,
                                               const std::optional<std::string>& toValue) = 0;
    virtual void pickerViewControllerWillClose(QMUIVCPickerViewController& picker) = 0;
    /// What a screen reader says for a wheel entry.
    virtual std::optional<std::string> pickerViewControllerAccesibilityLabelForValue(
        QMUIVCPickerViewController& picker, const std::optional<std::string>& value) = 0;
};

inline constexpr std::string_view qmuiVCPickerViewControllerStoryboardName = "QMUIVCPickerViewController";

class QMUIVCPickerViewController : public uikit::UIViewController,
                                   public uikit::UIPickerViewDelegate,
                                   public uikit::UIPickerViewDataSource,
                                   public uikit::UIGestureRecognizerDelegate {
public:
    explicit QMUIVCPickerViewController(uikit::UICoder& coder) : uikit::UIViewController(coder) {}
    QMUIVCPickerViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::Bundle> bundle)
        : uikit::UIViewController(std::move(nibName), std::move(bundle)) {}

    /// The sheet of the library's storyboard, with a custom fade presentation; the caller presents it.
    static std::shared_ptr<QMUIVCPickerViewController> pickerViewController(
        std::weak_ptr<QMUIVCPickerViewControllerDelegate> delegate);

    // Outlets of the storyboard scene.
    std::weak_ptr<uikit::UIPickerView> pickerView;
    std::weak_ptr<uikit::UILabel> fromTitleLabel;
    std::weak_ptr<uikit::UILabel> toTitleLabel;
    std::weak_ptr<uikit::UIView> separatorView;
    std::weak_ptr<uikit::NSLayoutConstraint> fromTitleLabelLeadingConstraint;

    const std::optional<std::vector<std::string>>& fromValueRange() const { return fromValueRange_; }
    const std::optional<std::vector<std::string>>& toValueRange() const { return toValueRange_; }
    const std::optional<unsigned long>& numberOfComponents() const { return numberOfComponents_; }
    /// Lays the titles out for one or two wheels; other counts change nothing.
    void setNumberOfComponents(std::optional<unsigned long> count);
    std::shared_ptr<uikit::UIViewControllerTransitioningDelegate> presentationManager();
    std::shared_ptr<QMUIVCPickerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QMUIVCPickerViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    /// Fills the wheels and turns them to the initial texts (a missing to text: no maximum).
    /// Only once the view is loaded.
    void configure(std::vector<std::string> fromValueRange, std::vector<std::string> toValueRange,
                   std::optional<std::string> initialFromValue, std::optional<std::string> initialToValue,
                   unsigned long numberOfComponents);
    void didTapInside();
    void didPressDoneButton(const std::shared_ptr<foundation::NSObject>& sender);

    void viewDidLoad() override;

    long numberOfComponentsInPickerView(uikit::UIPickerView& pickerView) override;
    long pickerViewNumberOfRowsInComponent(uikit::UIPickerView& pickerView, long component) override;
    uikit::UIViewPtr pickerViewViewForRow(uikit::UIPickerView& pickerView, long row, long component,
                                          const uikit::UIViewPtr& reusingView) override;
    void pickerViewDidSelectRow(uikit::UIPickerView& pickerView, long row, long component) override;
    bool gestureRecognizerShouldReceiveTouch(uikit::UIGestureRecognizer& recognizer, uikit::UITouch& touch) override;

private:
    void close();
    const std::vector<std::string>* listOfComponent(long component) const;

    std::optional<std::vector<std::string>> fromValueRange_;
    std::optional<std::vector<std::string>> toValueRange_;
    std::optional<std::string> fromValue_;
    std::optional<std::string> toValue_;
    std::optional<unsigned long> numberOfComponents_;
    std::shared_ptr<uikit::UIViewControllerTransitioningDelegate> presentationManager_;
    std::weak_ptr<QMUIVCPickerViewControllerDelegate> delegate_;
};

/// Registers the sheet's storyboard with the view controllers' resource bundle, once.
void registerPickerViewControllerStoryboard();

}  // namespace qmuiviewcontrollers
