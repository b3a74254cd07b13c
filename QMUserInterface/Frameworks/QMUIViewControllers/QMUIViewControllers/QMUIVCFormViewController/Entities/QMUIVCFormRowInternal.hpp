#pragma once
// The slider's text of a value, shared by the row's description and the slider's transformer.

#include <string>

#include "Platform/Foundation/Value.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"

namespace qmuiviewcontrollers {

/// A null row reads as value type 0 without bounds, formats or override keys.
std::string sliderTextOfRowValue(const QMUIVCFormRow* row, const foundation::Value& value);

}  // namespace qmuiviewcontrollers
