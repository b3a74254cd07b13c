/*
 * Builds a form from a property-list dictionary and reads its rows back as name-to-value data.
 * Both bundle loaders end in initWithConfigurationData, where makeFormConfigurationEntity creates
 * the object and runs parseConfigurationData; one header, footer or section that fails makes the
 * whole result null. Position lookup follows the current view mode, while lookup by name and data
 * collection walk the extended rows whatever the mode.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"

#include <cstdio>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

std::shared_ptr<QMUIVCFormConfiguration> QMUIVCFormConfiguration::initWithConfigurationData(
    const foundation::Value::Dictionary* configurationData) {
    foundation::dispatchPreconditionOnMain("QMUIVCFormConfiguration");
    static const foundation::Value::Dictionary emptyDescription;
    return makeFormConfigurationEntity<QMUIVCFormConfiguration>(configurationData ? *configurationData
                                                                                  : emptyDescription);
}

// A missing bundle, a missing file, unreadable content or a root that is no dictionary all give an
// empty form here, whereas loadFormConfigurationFromPlist logs and returns null for them. Null
// comes back only when a dictionary was found and its parsing failed.
std::shared_ptr<QMUIVCFormConfiguration> QMUIVCFormConfiguration::LoadFromBundle(
    const std::shared_ptr<foundation::Bundle>& bundle, std::string_view fileName) {
    std::optional<foundation::Value> root;
    if (bundle) {
        if (auto path = bundle->pathForResource(fileName, qmcore::kQMCExtensionPlist)) {
            auto read = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
            if (read.ok()) root = std::move(read).value();
        }
    }
    return initWithConfigurationData(root ? root->asDictionary() : nullptr);
}

bool QMUIVCFormConfiguration::parseConfigurationData(const foundation::Value::Dictionary& configurationData) {
    extendedViewMode_ = false;
    name_ = rowvalues::optionalTextForKey(configurationData, "Name");
    titleKey_ = rowvalues::optionalTextForKey(configurationData, "TitleKey");
    promptKey_ = rowvalues::optionalTextForKey(configurationData, "PromptKey");
    if (const auto* sorting = configurationData["Sorting"].asDictionary()) validSortingTypes_ = *sorting;
    // Needs a shared_ptr to own this object already, which makeFormConfigurationEntity ensures
    // before parsing; on an unowned object this call throws.
    auto self = shared_from_this();
    for (auto [key, block] : {std::pair{"Header", &header_}, std::pair{"Footer", &footer_}}) {
        const auto* dictionary = configurationData[key].asDictionary();
        // An absent or non-dictionary header or footer is skipped, but a non-dictionary element of
        // "Sections" below fails the whole form.
        if (!dictionary) continue;
        auto made = makeFormConfigurationEntity<QMUIVCFormHeader>(*dictionary);
        if (!made) return false;
        // The owner is set only after the block has parsed, so a header's or section's own parsing
        // cannot rely on its configuration.
        made->setConfiguration(self);
        *block = std::move(made);
    }
    sections_.clear();
    if (const auto* sectionDictionaries = configurationData["Sections"].asArray()) {
        for (const auto& element : *sectionDictionaries) {
            const auto* dictionary = element.asDictionary();
            if (!dictionary) return false;
            auto section = makeFormConfigurationEntity<QMUIVCFormSection>(*dictionary);
            if (!section) return false;
            section->setConfiguration(self);
            sections_.push_back(std::move(section));
        }
    }
    return true;
}

std::shared_ptr<QMUIVCFormRow> QMUIVCFormConfiguration::formRowAtIndexPath(std::size_t section, std::size_t row) const {
    if (section >= sections_.size()) return nullptr;
    // The same position can mean different rows in the two modes: with 2 rows and 5 extended rows,
    // row 3 is null normally and the fourth extended row in extended mode.
    const auto& rows = extendedViewMode_ ? sections_[section]->extendedRows() : sections_[section]->rows();
    if (row >= rows.size()) return nullptr;
    return rows[row];
}

std::string QMUIVCFormConfiguration::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + ">\n" + foundation::Value(collectFormData()).description();
}

void QMUIVCFormConfiguration::postConfigurationChangedNotification() {
    foundation::NotificationCenter::defaultCenter()->post(std::string(QMUIVCFormConfigurationChangedNotification),
                                                          shared_from_this());
}

foundation::Value::Dictionary QMUIVCFormConfiguration::collectFormData() const {
    foundation::Value::Dictionary data;
    for (const auto& section : sections_) {
        for (const auto& row : section->extendedRows()) {
            if (!row->name()) continue;
            // A range row is written even when both bounds are null: a lower value of 100 without
            // an upper one gives {"value": 100, "upperValue": null}. Other rows leave their key
            // out when null, so a null row does not erase the value of an earlier row with the
            // same name.
            if (row->cellType() == QMUIVCDataEntryCellTypes::PickerControl) {
                foundation::Value::Dictionary range;
                range.set(std::string(QMUIVCFormConfigurationKeyRangeLowerValue), row->rowValue());
                range.set(std::string(QMUIVCFormConfigurationKeyRangeUpperValue), row->rowUpperValue());
                data.set(*row->name(), std::move(range));
            } else if (!row->rowValue().isNull()) {
                data.set(*row->name(), row->rowValue());
            }
        }
    }
    return data;
}

std::shared_ptr<QMUIVCFormRow> QMUIVCFormConfiguration::findRowByName(std::string_view name) const {
    for (const auto& section : sections_) {
        for (const auto& row : section->extendedRows()) {
            // With duplicate names this returns the first row, while collectFormData keeps the
            // last value written.
            if (row->name() && *row->name() == name) return row;
        }
    }
    return nullptr;
}

std::shared_ptr<QMUIVCFormConfiguration> loadFormConfigurationFromPlist(
    const std::shared_ptr<foundation::Bundle>& bundle, const std::optional<std::string>& fileName) {
    auto failed = [] {
        qmcore::logError("Can't create configuration from definition !");
        return std::shared_ptr<QMUIVCFormConfiguration>();
    };
    if (!fileName || !bundle) return failed();
    auto path = bundle->pathForResource(*fileName, "plist");
    if (!path) return failed();
    auto root = foundation::PropertyListSerialization::propertyListWithContentsOfFile(*path);
    // The root's type is checked here because initWithConfigurationData takes a null dictionary as
    // an empty form, which would hide the failure.
    if (!root.ok() || !root.value().isDictionary()) return failed();
    auto configuration = QMUIVCFormConfiguration::initWithConfigurationData(root.value().asDictionary());
    if (!configuration) return failed();
    return configuration;
}

}  // namespace qmuiviewcontrollers
