/*
 * Holds the data of one text block: its kind, optional keys for label, info text, image and two
 * URLs, and links back to a configuration and a section. parseConfigurationData fills the kind and
 * the keys from a dictionary, and the setters can replace them afterwards. The back links are not
 * read from the dictionary and stay empty until setConfiguration or setSection is called.
 */
#pragma once
// A text block above or below a form or one of its sections: an annotation,
// an info annotation or the terms-and-privacy block.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfigurationEntity.hpp"

namespace qmuiviewcontrollers {

class QMUIVCFormConfiguration;
class QMUIVCFormSection;

// annotation is both the member default and the fallback of typeForHeaderType, so an unparsed
// header and one with an unknown type name agree.
enum class QMUIVCFormHeaderTypes : std::uint32_t { annotation = 0, infoAnnotation = 1, gtcPrivacyPolicy = 2 };

class QMUIVCFormHeader : public QMUIVCFormConfigurationEntity {
public:
    QMUIVCFormHeader() = default;

    /// "LabelKey" is required.
    bool parseConfigurationData(const foundation::Value::Dictionary& configurationData) override;
    /// "Annotation", "InfoAnnotation", "GTCPrivacyPolicy"; anything else is an annotation.
    static QMUIVCFormHeaderTypes typeForHeaderType(const std::optional<std::string>& headerType);

    QMUIVCFormHeaderTypes headerType() const { return headerType_; }
    void setHeaderType(QMUIVCFormHeaderTypes headerType) { headerType_ = headerType; }
    const std::optional<std::string>& infoKey() const { return infoKey_; }
    void setInfoKey(std::optional<std::string> v) { infoKey_ = std::move(v); }
    const std::optional<std::string>& labelKey() const { return labelKey_; }
    void setLabelKey(std::optional<std::string> v) { labelKey_ = std::move(v); }
    const std::optional<std::string>& imageName() const { return imageName_; }
    void setImageName(std::optional<std::string> v) { imageName_ = std::move(v); }
    const std::optional<std::string>& gtcURLKey() const { return gtcURLKey_; }
    void setGtcURLKey(std::optional<std::string> v) { gtcURLKey_ = std::move(v); }
    const std::optional<std::string>& privacyPolicyURLKey() const { return privacyPolicyURLKey_; }
    void setPrivacyPolicyURLKey(std::optional<std::string> v) { privacyPolicyURLKey_ = std::move(v); }
    // lock() returns null when no configuration was set or it has since been destroyed, so test
    // the result before use. A non-null result keeps the object alive while the caller holds it.
    std::shared_ptr<QMUIVCFormConfiguration> configuration() const { return configuration_.lock(); }
    void setConfiguration(const std::shared_ptr<QMUIVCFormConfiguration>& c) { configuration_ = c; }
    std::shared_ptr<QMUIVCFormSection> section() const { return section_.lock(); }
    void setSection(const std::shared_ptr<QMUIVCFormSection>& s) { section_ = s; }

private:
    QMUIVCFormHeaderTypes headerType_ = QMUIVCFormHeaderTypes::annotation;
    std::optional<std::string> infoKey_;
    std::optional<std::string> labelKey_;
    std::optional<std::string> imageName_;
    std::optional<std::string> gtcURLKey_;
    std::optional<std::string> privacyPolicyURLKey_;
    // Weak links keep a header from prolonging the life of the objects it points back to, and
    // avoid a reference cycle should they own it.
    std::weak_ptr<QMUIVCFormConfiguration> configuration_;
    std::weak_ptr<QMUIVCFormSection> section_;
};

}  // namespace qmuiviewcontrollers
