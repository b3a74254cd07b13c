#pragma once
// Styling of the platform's controls from a form styling definition, each
// under the control style of its role. Labels and buttons keep what the
// definition does not answer; text fields and text views take the answers as
// they are (a missing style resets them to the platform's defaults); a
// segmented control without attributes for its style loses its title
// attributes.

#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UITextField.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"

namespace qmuiviewcontrollers {

/// "Label".
void applyStyle(uikit::UILabel& label, const QMUIVCFormStylingDefinition& definition);
/// "Value".
void applyValueStyle(uikit::UILabel& label, const QMUIVCFormStylingDefinition& definition);
/// The title font and the normal title colour of "Button".
void applyStyle(uikit::UIButton& button, const QMUIVCFormStylingDefinition& definition);
/// "TextField".
void applyStyle(uikit::UITextField& field, const QMUIVCFormStylingDefinition& definition);
/// "ValueField".
void applyValueStyle(uikit::UITextField& field, const QMUIVCFormStylingDefinition& definition);
/// "TextView".
void applyStyle(uikit::UITextView& textView, const QMUIVCFormStylingDefinition& definition);
/// "PlaceholderView".
void applyPlaceholderStyle(uikit::UITextView& textView, const QMUIVCFormStylingDefinition& definition);
/// Normal-state title attributes of "TextField".
void applyStyle(uikit::UISegmentedControl& control, const QMUIVCFormStylingDefinition& definition);

/// A label under an arbitrary style, keeping what is not answered.
void applyLabelControlStyle(uikit::UILabel& label, const QMUIVCFormStylingDefinition& definition,
                            std::string_view controlStyle);

}  // namespace qmuiviewcontrollers
