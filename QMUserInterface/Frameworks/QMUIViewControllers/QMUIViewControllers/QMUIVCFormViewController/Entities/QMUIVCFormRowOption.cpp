/*
 * Converts an option between its dictionary and its two fields, using the same keys both ways.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRowOption.hpp"

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

QMUIVCFormRowOption::QMUIVCFormRowOption(std::string labelKey, foundation::Value optionValue)
    : labelKey_(std::move(labelKey)), optionValue_(std::move(optionValue)) {}

bool QMUIVCFormRowOption::parseConfigurationData(const foundation::Value::Dictionary& configurationData) {
    labelKey_ = rowvalues::optionalTextForKey(configurationData, "LabelKey");
    const auto* value = configurationData.find("OptionValue");
    // Only a missing or null value is refused; false, 0 and an empty text are valid choices. The
    // label key is already replaced here, so do not go on using an option whose parse failed.
    if (!labelKey_ || !value || value->isNull()) return false;
    optionValue_ = *value;
    return true;
}

std::optional<foundation::Value::Dictionary> QMUIVCFormRowOption::dictionaryRepresentation() const {
    foundation::Value::Dictionary dictionary;
    if (labelKey_) dictionary.set("LabelKey", *labelKey_);
    if (!optionValue_.isNull()) dictionary.set("OptionValue", optionValue_);
    return dictionary;
}

}  // namespace qmuiviewcontrollers
