/*
 * Supplies the base behaviour of form entities: parsing fails unless a subclass overrides it, and
 * text lookup falls back to the key when there is no main bundle.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfigurationEntity.hpp"

#include "Platform/Foundation/Bundle.hpp"

namespace qmuiviewcontrollers {

bool QMUIVCFormConfigurationEntity::parseConfigurationData(const foundation::Value::Dictionary&) { return false; }

std::optional<foundation::Value::Dictionary> QMUIVCFormConfigurationEntity::dictionaryRepresentation() const {
    return std::nullopt;
}

std::string QMUIVCFormConfigurationEntity::localizationForKey(const std::optional<std::string>& key) {
    if (!key) return {};
    // The explicit string_view picks the other overload; a plain std::string converts equally well
    // to both parameter types and would be ambiguous.
    return localizationForKey(std::string_view(*key));
}

std::string QMUIVCFormConfigurationEntity::localizationForKey(std::string_view key) {
    if (key.empty()) return {};
    auto bundle = foundation::Bundle::mainBundle();
    if (!bundle) return std::string(key);
    return bundle->localizedStringForKey(key, "", "");
}

}  // namespace qmuiviewcontrollers
