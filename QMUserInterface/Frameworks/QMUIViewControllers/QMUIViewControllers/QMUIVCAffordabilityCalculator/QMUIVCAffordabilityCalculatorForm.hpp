#pragma once
// The calculator's input form: the description "QMUIVCAffordabilityCalculatorForm"
// of the library's resource bundle, with the Currency rows "ownAssets" and
// "personIncome", and its validation, which reads the two amounts. Main thread
// only, like every form.

#include <memory>
#include <string_view>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCAffordabilityCalculatorFormRowNameOwnCapital = "ownAssets";
inline constexpr std::string_view QMUIVCAffordabilityCalculatorFormRowNamePersonIncome = "personIncome";
inline constexpr std::string_view QMUIVCAffordabilityCalculatorFormName = "QMUIVCAffordabilityCalculatorForm";

/// The amounts the form's validation reads, as typed (fractions kept; the result screen truncates).
struct QMUIVCAffordabilityCalculatorFormValues {
    double ownAssets = 0;
    double personIncome = 0;
};

/// A fresh configuration of the calculator's form from the library's resource bundle, its fields
/// empty; null, with an error line, when the description is missing or does not parse.
std::shared_ptr<QMUIVCFormConfiguration> loadAffordabilityCalculatorForm();

/// Checks the rows shown, section by section: a row that fails its own validity test, or a
/// Currency row whose whole part is below 1, answers no at once. Each Currency row that passes
/// writes its amount into `values` ("ownAssets", "personIncome"), so rows before a failing row
/// have been copied. A missing form answers no: without it nothing was entered. The rows keep
/// their values either way.
bool validateAffordabilityCalculatorForm(const std::shared_ptr<QMUIVCFormConfiguration>& configuration,
                                         QMUIVCAffordabilityCalculatorFormValues& values);

}  // namespace qmuiviewcontrollers
