/*
 * Loads a text block of a form from its configuration dictionary: the type name becomes an enum
 * value, the other entries are kept as optional texts, and the result tells whether the block has
 * a label.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormHeader.hpp"

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

// An empty optional compares unequal to both literals, so a missing type falls through to the last
// return. The match is exact, including case.
QMUIVCFormHeaderTypes QMUIVCFormHeader::typeForHeaderType(const std::optional<std::string>& headerType) {
    if (headerType == "InfoAnnotation") return QMUIVCFormHeaderTypes::infoAnnotation;
    if (headerType == "GTCPrivacyPolicy") return QMUIVCFormHeaderTypes::gtcPrivacyPolicy;
    return QMUIVCFormHeaderTypes::annotation;
}

bool QMUIVCFormHeader::parseConfigurationData(const foundation::Value::Dictionary& configurationData) {
    headerType_ = typeForHeaderType(rowvalues::optionalTextForKey(configurationData, "HeaderType"));
    labelKey_ = rowvalues::optionalTextForKey(configurationData, "LabelKey");
    infoKey_ = rowvalues::optionalTextForKey(configurationData, "InfoKey");
    imageName_ = rowvalues::optionalTextForKey(configurationData, "ImageName");
    privacyPolicyURLKey_ = rowvalues::optionalTextForKey(configurationData, "PrivacyPolicyURLKey");
    gtcURLKey_ = rowvalues::optionalTextForKey(configurationData, "GTCURLKey");
    // Tested last, so a false result still leaves the fields overwritten with the new data.
    return labelKey_.has_value();
}

}  // namespace qmuiviewcontrollers
