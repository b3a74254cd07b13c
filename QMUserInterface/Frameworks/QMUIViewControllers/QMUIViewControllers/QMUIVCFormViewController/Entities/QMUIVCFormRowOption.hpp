#pragma once
// One choice of a picker or segmented row: its label key and the value the row takes.

#include <optional>
#include <string>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfigurationEntity.hpp"

namespace qmuiviewcontrollers {

class QMUIVCFormRowOption : public QMUIVCFormConfigurationEntity {
public:
    QMUIVCFormRowOption() = default;
    /// An option made in code (a date option, say).
    QMUIVCFormRowOption(std::string labelKey, foundation::Value optionValue);

    /// "LabelKey" and "OptionValue" are both required.
    bool parseConfigurationData(const foundation::Value::Dictionary& configurationData) override;
    std::optional<foundation::Value::Dictionary> dictionaryRepresentation() const override;

    const std::optional<std::string>& labelKey() const { return labelKey_; }
    void setLabelKey(std::optional<std::string> labelKey) { labelKey_ = std::move(labelKey); }
    const foundation::Value& optionValue() const { return optionValue_; }
    void setOptionValue(foundation::Value optionValue) { optionValue_ = std::move(optionValue); }

private:
    std::optional<std::string> labelKey_;
    foundation::Value optionValue_;
};

}  // namespace qmuiviewcontrollers
