#pragma once
// The base of every class of a form description: made from one dictionary of
// the description, all or nothing, and the one way form texts are localised.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Value.hpp"

namespace qmuiviewcontrollers {

class QMUIVCFormConfigurationEntity : public foundation::NSObject {
public:
    /// Reads the keys of `configurationData`; false when the entity cannot be made from it.
    virtual bool parseConfigurationData(const foundation::Value::Dictionary& configurationData);
    /// The keys that hold values; only options and languages have one.
    virtual std::optional<foundation::Value::Dictionary> dictionaryRepresentation() const;
    /// The text of a key in the main bundle's default strings table; the key itself when it has
    /// no text, the empty string for no key.
    static std::string localizationForKey(const std::optional<std::string>& key);
    static std::string localizationForKey(std::string_view key);
    static std::string localizationForKey(const char* key) { return localizationForKey(std::string_view(key)); }

protected:
    QMUIVCFormConfigurationEntity() = default;
};

/// Makes an entity of type T from a dictionary: null when parsing fails.
template <class T>
std::shared_ptr<T> makeFormConfigurationEntity(const foundation::Value::Dictionary& configurationData) {
    auto entity = std::shared_ptr<T>(new T());
    if (!entity->parseConfigurationData(configurationData)) return nullptr;
    return entity;
}

}  // namespace qmuiviewcontrollers
