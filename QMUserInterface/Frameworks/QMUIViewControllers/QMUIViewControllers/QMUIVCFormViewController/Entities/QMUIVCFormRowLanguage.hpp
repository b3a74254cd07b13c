#pragma once
// A language in which a row exists: a two-letter code compared with the start
// of the device's first preferred language.

#include <optional>
#include <string>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfigurationEntity.hpp"

namespace qmuiviewcontrollers {

class QMUIVCFormRowLanguage : public QMUIVCFormConfigurationEntity {
public:
    QMUIVCFormRowLanguage() = default;

    /// "ISOCode" is required.
    bool parseConfigurationData(const foundation::Value::Dictionary& configurationData) override;
    std::optional<foundation::Value::Dictionary> dictionaryRepresentation() const override;

    const std::optional<std::string>& isoCode() const { return isoCode_; }
    void setIsoCode(std::optional<std::string> isoCode) { isoCode_ = std::move(isoCode); }

private:
    std::optional<std::string> isoCode_;
};

}  // namespace qmuiviewcontrollers
