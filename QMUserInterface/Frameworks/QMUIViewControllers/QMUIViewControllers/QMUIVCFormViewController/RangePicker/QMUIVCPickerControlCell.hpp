#pragma once
// The range row of a form (price, rooms, availability...): the criterion's name
// and a button showing the current range. The button opens the range sheet
// over the top-most screen; every turn of a wheel writes the row's two bounds
// at once, and closing the sheet hands the row's action to the form and
// announces the changed configuration, once. Main thread only.

#include <functional>
#include <memory>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerViewController.hpp"

namespace qmuiviewcontrollers {

class QMUIVCPickerControlCell : public QMUIVCFormCell, public QMUIVCPickerViewControllerDelegate {
public:
    using QMUIVCFormCell::QMUIVCFormCell;

    uikit::UIFontPtr defaultItemValueFont;
    /// From configuring the cell until the opened sheet is configured.
    bool firstRun = false;
    std::weak_ptr<uikit::UILabel> itemDescription;
    std::weak_ptr<uikit::UIButton> itemValue;
    /// For the application; the cell itself never calls it.
    std::function<void()> onItemValue;

    void configureCell() override;
    float defaultRowHeight() const override { return 44; }
    void updateAccessibilityLabel();
    /// Highlights the button and opens the sheet for rows of a range value type.
    void onItemValuePressed(const std::shared_ptr<foundation::NSObject>& sender);
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

    std::optional<std::string> pickerViewControllerAccesibilityLabelForValue(
        QMUIVCPickerViewController& picker, const std::optional<std::string>& value) override;
    void pickerViewControllerDidSelect(QMUIVCPickerViewController& picker, const std::optional<std::string>& fromValue,
                                       const std::optional<std::string>& toValue) override;
    void pickerViewControllerWillClose(QMUIVCPickerViewController& picker) override;
};

/// The stored month count of an availability entry ("01.MM.yyyy"): whole months from now to
/// that date, plus one; an empty or unreadable text counts 0 months.
std::int64_t pickerControlStoredMonthCount(const std::string& dateText);

}  // namespace qmuiviewcontrollers
