/*
 * Reads a language code from a row's dictionary and writes it back under the same key, so that a
 * parsed entry survives the round trip.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRowLanguage.hpp"

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

bool QMUIVCFormRowLanguage::parseConfigurationData(const foundation::Value::Dictionary& configurationData) {
    isoCode_ = rowvalues::optionalTextForKey(configurationData, "ISOCode");
    return isoCode_.has_value();
}

std::optional<foundation::Value::Dictionary> QMUIVCFormRowLanguage::dictionaryRepresentation() const {
    foundation::Value::Dictionary dictionary;
    // Without a code the result is an empty dictionary, not an empty optional.
    if (isoCode_) dictionary.set("ISOCode", *isoCode_);
    return dictionary;
}

}  // namespace qmuiviewcontrollers
