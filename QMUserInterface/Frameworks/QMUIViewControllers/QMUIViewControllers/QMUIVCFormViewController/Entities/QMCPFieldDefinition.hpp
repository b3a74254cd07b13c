#pragma once
// What a form field says of itself to the form's owners, whatever shows it.

#include <optional>
#include <string>

#include "Platform/Foundation/Value.hpp"

namespace qmuiviewcontrollers {

class QMCPFieldDefinition {
public:
    virtual ~QMCPFieldDefinition() = default;
    virtual const std::optional<std::string>& name() const = 0;
    virtual const std::optional<std::string>& genericValueType() const = 0;
    virtual const foundation::Value& minValue() const = 0;
    virtual const foundation::Value& maxValue() const = 0;
    virtual const foundation::Value& defaultValue() const = 0;
    virtual const std::optional<std::string>& labelKey() const = 0;
    virtual const std::optional<std::string>& placeholderKey() const = 0;
};

}  // namespace qmuiviewcontrollers
