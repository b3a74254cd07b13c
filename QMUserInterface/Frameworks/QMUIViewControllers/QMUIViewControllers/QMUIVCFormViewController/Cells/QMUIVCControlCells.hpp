#pragma once
// Cells that set a row's value with a platform control: switch, segmented
// control, slider, slider with stepper, stepper, and the two button rows that
// only react to taps (handled by the form). A control change writes the row at
// once and announces it.

#include <memory>

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UISlider.hpp"
#include "Platform/UIKit/UIStepper.hpp"
#include "Platform/UIKit/UISwitch.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"

namespace qmuiviewcontrollers {

/// A cell whose first control is a titled label.
class QMUIVCLabelledFormCell : public QMUIVCFormCell {
public:
    using QMUIVCFormCell::QMUIVCFormCell;
    std::shared_ptr<uikit::UILabel> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<uikit::UILabel>& v) { label_ = v; }

private:
    std::weak_ptr<uikit::UILabel> label_;
};

class QMUIVCSwitchCell : public QMUIVCLabelledFormCell {
public:
    using QMUIVCLabelledFormCell::QMUIVCLabelledFormCell;
    std::shared_ptr<uikit::UISwitch> switchControl() const { return switchControl_.lock(); }
    void setSwitchControl(const std::shared_ptr<uikit::UISwitch>& v) { switchControl_ = v; }

    void configureCell() override;
    void makeFirstResponder() override;
    /// Silent when the row already holds the switch's value.
    void updateRowValue() override;
    /// Writes the value, then sends the row's action to the form.
    void valueChangedAction(const std::shared_ptr<foundation::NSObject>& sender);

private:
    std::weak_ptr<uikit::UISwitch> switchControl_;
};

class QMUIVCSegmentedCell : public QMUIVCLabelledFormCell {
public:
    using QMUIVCLabelledFormCell::QMUIVCLabelledFormCell;
    std::shared_ptr<uikit::UISegmentedControl> segmentedControl() const { return segmentedControl_.lock(); }
    void setSegmentedControl(const std::shared_ptr<uikit::UISegmentedControl>& v) { segmentedControl_ = v; }

    void configureCell() override;
    void makeFirstResponder() override;
    void updateRowValue() override;
    void valueChangedAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// The option value of the selected segment; "" when none is selected.
    foundation::Value optionForSelectedIndex() const;
    /// The first option whose value equals the row's (as text); -1 when none does.
    long indexForSelectedOption() const;
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

private:
    std::weak_ptr<uikit::UISegmentedControl> segmentedControl_;
};

class QMUIVCButtonCell : public QMUIVCLabelledFormCell {
public:
    using QMUIVCLabelledFormCell::QMUIVCLabelledFormCell;
    void configureCell() override;
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;
};

class QMUIVCImageButtonCell : public QMUIVCButtonCell {
public:
    using QMUIVCButtonCell::QMUIVCButtonCell;
    std::shared_ptr<uikit::UIImageView> cellImageView() const { return cellImageView_.lock(); }
    void setCellImageView(const std::shared_ptr<uikit::UIImageView>& v) { cellImageView_ = v; }
    void configureCell() override;
    /// The "Button" font, and always the Grey60 token as colour.
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

private:
    std::weak_ptr<uikit::UIImageView> cellImageView_;
};

class QMUIVCSliderCell : public QMUIVCLabelledFormCell {
public:
    using QMUIVCLabelledFormCell::QMUIVCLabelledFormCell;
    std::shared_ptr<uikit::UILabel> valueLabel() const { return valueLabel_.lock(); }
    void setValueLabel(const std::shared_ptr<uikit::UILabel>& v) { valueLabel_ = v; }
    std::shared_ptr<uikit::UISlider> slider() const { return slider_.lock(); }
    void setSlider(const std::shared_ptr<uikit::UISlider>& v) { slider_ = v; }

    void configureCell() override;
    void makeFirstResponder() override;
    void updateRowValue() override;
    std::shared_ptr<QMUIVCRowValueTransformer> defaultValueTransformer() const override;
    float defaultRowHeight() const override { return 70; }
    /// Snaps to the row's step (halves away from zero), then writes the value.
    void valueChangedAction(const std::shared_ptr<foundation::NSObject>& sender);
    void updateValueLabel();
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

private:
    std::weak_ptr<uikit::UILabel> valueLabel_;
    std::weak_ptr<uikit::UISlider> slider_;
};

class QMUIVCAccurateSliderCell : public QMUIVCLabelledFormCell {
public:
    using QMUIVCLabelledFormCell::QMUIVCLabelledFormCell;
    std::shared_ptr<uikit::UILabel> valueLabel() const { return valueLabel_.lock(); }
    void setValueLabel(const std::shared_ptr<uikit::UILabel>& v) { valueLabel_ = v; }
    std::shared_ptr<uikit::UISlider> slider() const { return slider_.lock(); }
    void setSlider(const std::shared_ptr<uikit::UISlider>& v) { slider_ = v; }
    std::shared_ptr<uikit::UIStepper> stepper() const { return stepper_.lock(); }
    void setStepper(const std::shared_ptr<uikit::UIStepper>& v) { stepper_ = v; }

    void configureCell() override;
    void makeFirstResponder() override;
    /// Stores the stepper's value, which follows the slider.
    void updateRowValue() override;
    float defaultRowHeight() const override { return 83; }
    void valueChangedAction(const std::shared_ptr<foundation::NSObject>& sender);
    void updateValueLabel();
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

private:
    std::weak_ptr<uikit::UILabel> valueLabel_;
    std::weak_ptr<uikit::UISlider> slider_;
    std::weak_ptr<uikit::UIStepper> stepper_;
};

class QMUIVCStepperCell : public QMUIVCLabelledFormCell {
public:
    using QMUIVCLabelledFormCell::QMUIVCLabelledFormCell;
    std::shared_ptr<uikit::UILabel> valueLabel() const { return valueLabel_.lock(); }
    void setValueLabel(const std::shared_ptr<uikit::UILabel>& v) { valueLabel_ = v; }
    std::shared_ptr<uikit::UIStepper> stepper() const { return stepper_.lock(); }
    void setStepper(const std::shared_ptr<uikit::UIStepper>& v) { stepper_ = v; }
    std::shared_ptr<uikit::UIButton> infoButton() const { return infoButton_.lock(); }
    void setInfoButton(const std::shared_ptr<uikit::UIButton>& v) { infoButton_ = v; }

    void configureCell() override;
    void makeFirstResponder() override;
    void updateRowValue() override;
    std::shared_ptr<QMUIVCRowValueTransformer> defaultValueTransformer() const override;
    void valueChangedAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// An information alert with the row's message, on the top-most controller.
    void showInfoMessage(const std::shared_ptr<foundation::NSObject>& sender);
    void updateValueLabel();
    void applyStyle(const QMUIVCFormStylingDefinition& definition) override;

private:
    std::weak_ptr<uikit::UILabel> valueLabel_;
    std::weak_ptr<uikit::UIStepper> stepper_;
    std::weak_ptr<uikit::UIButton> infoButton_;
};

}  // namespace qmuiviewcontrollers
