/*
 * Loads the affordability calculator's form from its description and checks what was entered,
 * copying the recognised amounts out in the same pass. Validation stops at the first failing row,
 * so the values are complete only when it answers true.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCAffordabilityCalculator/QMUIVCAffordabilityCalculatorForm.hpp"

#include "Platform/Foundation/MainThread.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"

namespace qmuiviewcontrollers {

std::shared_ptr<QMUIVCFormConfiguration> loadAffordabilityCalculatorForm() {
    foundation::dispatchPreconditionOnMain("QMUIVCAffordabilityCalculatorForm");
    return loadFormConfigurationFromPlist(viewControllersResourcesBundle(),
                                          std::string(QMUIVCAffordabilityCalculatorFormName));
}

bool validateAffordabilityCalculatorForm(const std::shared_ptr<QMUIVCFormConfiguration>& configuration,
                                         QMUIVCAffordabilityCalculatorFormValues& values) {
    foundation::dispatchPreconditionOnMain("QMUIVCAffordabilityCalculatorForm");
    if (!configuration) {
        qmcore::logError("The affordability calculator has no form to validate");
        return false;
    }
    for (const auto& section : configuration->sections()) {
        for (const auto& row : section->rows()) {
            if (!row->isValid()) return false;
            // Rows of other types need only pass their own validity test.
            if (row->valueType() != QMUIVCDataEntryValueTypes::Currency) continue;
            // Tests the whole part: 0.99 counts as 0 and fails, while 1.50 counts as 1 and passes.
            // The amount is read again as a double below to keep the fraction.
            if (rowvalues::integerValueOf(row->rowValue()) < 1) return false;
            const double amount = rowvalues::doubleValueOf(row->rowValue());
            // A Currency row with another name must also reach 1, but its amount is not stored.
            if (row->name() == QMUIVCAffordabilityCalculatorFormRowNameOwnCapital) {
                values.ownAssets = amount;
            } else if (row->name() == QMUIVCAffordabilityCalculatorFormRowNamePersonIncome) {
                values.personIncome = amount;
            }
        }
    }
    // Also reached by a form without rows, which leaves the values untouched.
    return true;
}

}  // namespace qmuiviewcontrollers
