#pragma once
// A whole form, parsed from the root dictionary of a form description: loaded
// completely or not at all. Used on the main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfigurationEntity.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormHeader.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormSection.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCFormConfigurationChangedNotification =
    "QMUIVCFormConfigurationChangedNotification";
inline constexpr std::string_view QMUIVCFormConfigurationKeyRangeLowerValue = "value";
inline constexpr std::string_view QMUIVCFormConfigurationKeyRangeUpperValue = "upperValue";

class QMUIVCFormConfiguration : public QMUIVCFormConfigurationEntity,
                                public std::enable_shared_from_this<QMUIVCFormConfiguration> {
public:
    QMUIVCFormConfiguration() = default;

    /// The configuration of a description's root dictionary; null when any part of it fails.
    /// No dictionary gives an empty configuration.
    static std::shared_ptr<QMUIVCFormConfiguration> initWithConfigurationData(
        const foundation::Value::Dictionary* configurationData);
    /// The description "<fileName>.plist" of `bundle`; an empty configuration when there is no
    /// such file, null when it does not parse.
    static std::shared_ptr<QMUIVCFormConfiguration> LoadFromBundle(const std::shared_ptr<foundation::Bundle>& bundle,
                                                                   std::string_view fileName);

    bool parseConfigurationData(const foundation::Value::Dictionary& configurationData) override;

    /// The row at that position of the rows shown (extendedRows in extended mode); null out of range.
    std::shared_ptr<QMUIVCFormRow> formRowAtIndexPath(std::size_t section, std::size_t row) const;
    /// The address of the object and the collected form data, on two lines.
    std::string description() const;
    /// Posts QMUIVCFormConfigurationChangedNotification on the default centre with this configuration.
    void postConfigurationChangedNotification();
    /// Row name to value over every row (extended ones too); a range row gives a dictionary of
    /// "value" and "upperValue" with null for a missing value; a later row of a name wins.
    foundation::Value::Dictionary collectFormData() const;
    /// The first row of that name, extended-only rows included; null when none.
    std::shared_ptr<QMUIVCFormRow> findRowByName(std::string_view name) const;
    void removeAllSections() { sections_.clear(); }

    const std::vector<std::shared_ptr<QMUIVCFormSection>>& sections() const { return sections_; }
    void setSections(std::vector<std::shared_ptr<QMUIVCFormSection>> sections) { sections_ = std::move(sections); }
    bool extendedViewMode() const { return extendedViewMode_; }
    void setExtendedViewMode(bool mode) { extendedViewMode_ = mode; }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& titleKey() const { return titleKey_; }
    void setTitleKey(std::optional<std::string> v) { titleKey_ = std::move(v); }
    const std::optional<std::string>& promptKey() const { return promptKey_; }
    void setPromptKey(std::optional<std::string> v) { promptKey_ = std::move(v); }
    const std::shared_ptr<QMUIVCFormHeader>& header() const { return header_; }
    void setHeader(std::shared_ptr<QMUIVCFormHeader> h) { header_ = std::move(h); }
    const std::shared_ptr<QMUIVCFormHeader>& footer() const { return footer_; }
    void setFooter(std::shared_ptr<QMUIVCFormHeader> f) { footer_ = std::move(f); }
    const std::optional<foundation::Value::Dictionary>& validSortingTypes() const { return validSortingTypes_; }
    void setValidSortingTypes(std::optional<foundation::Value::Dictionary> v) { validSortingTypes_ = std::move(v); }

private:
    std::vector<std::shared_ptr<QMUIVCFormSection>> sections_;
    bool extendedViewMode_ = false;
    std::optional<std::string> name_;
    std::optional<std::string> titleKey_;
    std::optional<std::string> promptKey_;
    std::shared_ptr<QMUIVCFormHeader> header_;
    std::shared_ptr<QMUIVCFormHeader> footer_;
    std::optional<foundation::Value::Dictionary> validSortingTypes_;
};

/// The form description "<fileName>.plist" of `bundle` (any property-list format); null, with
/// the error line "Can't create configuration from definition !", for no name, no file, bytes
/// that are no property list, a root that is no dictionary, or a form that does not parse.
std::shared_ptr<QMUIVCFormConfiguration> loadFormConfigurationFromPlist(
    const std::shared_ptr<foundation::Bundle>& bundle, const std::optional<std::string>& fileName);

}  // namespace qmuiviewcontrollers
