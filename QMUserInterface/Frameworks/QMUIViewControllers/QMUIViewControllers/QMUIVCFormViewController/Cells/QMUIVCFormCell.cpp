/*
 * Holds what form cells share: the mapping from a row's cell type to its class name, the binding
 * of a row to a cell, value transformation, separators and change announcements. The class name
 * doubles as nib name and reuse identifier, which links the type table to nib registration.
 * setupWithRowConfiguration is the entry point and must run before a cell can read or write a row;
 * until then reads give null or default values and writes do nothing.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCell.hpp"

#include <array>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIVCFormCellNibsInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormSection.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

// Indexed by cell type; the two picker types share one class.
constexpr std::array<std::string_view, 20> kFormCellClassByCellType = {
    "QMUIVCTextFieldCell",      "QMUIVCTextViewCell",      "QMUIVCTextFieldOldCell",
    "QMUIVCTextViewOldCell",    "QMUIVCPickerCell",        "QMUIVCPickerCell",
    "QMUIVCStepperCell",        "QMUIVCSwitchCell",        "QMUIVCSliderCell",
    "QMUIVCSegmentedCell",      "QMUIVCButtonCell",        "QMUIVCImageButtonCell",
    "QMUIVCAccurateSliderCell", "QMUIVCAnnotationCell",    "QMUIVCLabelValueAccessoryCell",
    "QMUIVCImageTextFieldCell", "QMUIVCLabelValueCell",    "QMUIVCSeparatorCell",
    "QMUIVCPickerControlCell",  "QMUIVCContainerViewCell",
};

constexpr uikit::CGFloat kFormCellSeparatorLeftInset = 17;

}  // namespace

std::string_view identifierForCellType(QMUIVCDataEntryCellTypes cellType) {
    // The unsigned index lets one comparison reject anything outside the table, and an unknown
    // type yields an empty name.
    const auto index = static_cast<std::size_t>(cellType);
    return index < kFormCellClassByCellType.size() ? kFormCellClassByCellType[index] : std::string_view();
}

std::string identifier(const QMUIVCFormRow& row) { return std::string(identifierForCellType(row.cellType())); }

const std::vector<std::string_view>& formCellIdentifiers() {
    // Lists the 19 distinct classes of the 20-entry table above, so a new cell type has to be
    // added to both. The vector is built on first use and deliberately never destroyed, which
    // keeps the reference valid during program exit.
    static const auto* names = new std::vector<std::string_view>{
        "QMUIVCAccurateSliderCell",
        "QMUIVCAnnotationCell",
        "QMUIVCButtonCell",
        "QMUIVCImageButtonCell",
        "QMUIVCPickerCell",
        "QMUIVCPickerControlCell",
        "QMUIVCSegmentedCell",
        "QMUIVCSliderCell",
        "QMUIVCStepperCell",
        "QMUIVCSwitchCell",
        "QMUIVCTextFieldCell",
        "QMUIVCTextFieldOldCell",
        "QMUIVCImageTextFieldCell",
        "QMUIVCTextViewCell",
        "QMUIVCTextViewOldCell",
        "QMUIVCLabelValueCell",
        "QMUIVCLabelValueAccessoryCell",
        "QMUIVCSeparatorCell",
        "QMUIVCContainerViewCell",
    };
    return *names;
}

uikit::UIKeyboardType platformKeyboardType(QMUIVCDataEntryKeyboardTypes keyboardType) {
    switch (keyboardType) {
        case QMUIVCDataEntryKeyboardTypes::Numeric:
            return uikit::UIKeyboardType::numberPad;
        case QMUIVCDataEntryKeyboardTypes::Decimal:
            return uikit::UIKeyboardType::decimalPad;
        case QMUIVCDataEntryKeyboardTypes::Email:
            return uikit::UIKeyboardType::emailAddress;
        case QMUIVCDataEntryKeyboardTypes::Phone:
            return uikit::UIKeyboardType::phonePad;
        case QMUIVCDataEntryKeyboardTypes::URL:
            return uikit::UIKeyboardType::URL;
        case QMUIVCDataEntryKeyboardTypes::Default:
            // Leaves the switch, so this case and any value outside the enumeration end at the
            // default keyboard.
            break;
    }
    return uikit::UIKeyboardType::defaultType;
}

foundation::Value QMUIVCFormCell::rowValue() const { return rowConfig_ ? rowConfig_->rowValue() : foundation::Value(); }

void QMUIVCFormCell::setRowValue(foundation::Value value) {
    if (rowConfig_) rowConfig_->setRowValue(std::move(value));
}

uikit::UIKeyboardType QMUIVCFormCell::keyboardType() const {
    return rowConfig_ ? platformKeyboardType(rowConfig_->keyboardType()) : uikit::UIKeyboardType::defaultType;
}

void QMUIVCFormCell::setupWithRowConfiguration(std::shared_ptr<QMUIVCFormRow> row,
                                               std::weak_ptr<QMUIVCFormCellDelegate> delegate) {
    // Stops a call from another thread, as cells are UIKit objects.
    foundation::dispatchPreconditionOnMain("QMUIVCFormCell");
    delegate_ = std::move(delegate);
    // The row is stored before the transformer is chosen, because defaultValueTransformer may
    // build its result from it.
    rowConfig_ = std::move(row);
    if (rowConfig_ && rowConfig_->valueTransformerClassName()) {
        // Made with its plain initialiser; a name that names no transformer class leaves the cell without one.
        valueTransformer_ =
            QMUIVCRowValueTransformer::transformerWithClassName(*rowConfig_->valueTransformerClassName());
    } else {
        valueTransformer_ = defaultValueTransformer();
    }
    // Comes last: the overrides read the row and may already show transformed values.
    configureCell();
}

foundation::Value QMUIVCFormCell::transformedValue(const foundation::Value& value) const {
    // Without a transformer the value passes through unchanged, in this direction and in reverse.
    return valueTransformer_ ? valueTransformer_->transformedValue(value) : value;
}

foundation::Value QMUIVCFormCell::reverseTransformedValue(const foundation::Value& value) const {
    return valueTransformer_ ? valueTransformer_->reverseTransformedValue(value) : value;
}

// Empty base step, which overriding cells call before styling their own controls.
void QMUIVCFormCell::applyStyle(const QMUIVCFormStylingDefinition&) {}

void QMUIVCFormCell::adjustSeparatorFor(bool extendedViewMode) {
    if (!rowConfig_) {
        setSeparatorInset({0, kFormCellSeparatorLeftInset, 0, 0});
        return;
    }
    // Tested before removeSeparator, so a row with both flags still shows its separator in
    // extended mode.
    if (extendedViewMode && rowConfig_->separatorExtendedView()) {
        setSeparatorInset({0, kFormCellSeparatorLeftInset, 0, 0});
    } else if (rowConfig_->removeSeparator()) {
        // An inset as wide as the cell leaves no room for the line: at width 320 it would start at
        // 320. The width is read now, so the inset must be set again after a resize.
        setSeparatorInset({0, bounds().size.width, 0, 0});
    } else {
        setSeparatorInset({0, kFormCellSeparatorLeftInset, 0, 0});
    }
}

void QMUIVCFormCell::resetValues() {
    if (!rowConfig_) return;
    // Clears the row alone; neither the controls nor the configuration are told.
    rowConfig_->setRowValue(foundation::Value());
    rowConfig_->setRowUpperValue(foundation::Value());
}

void QMUIVCFormCell::postRowChanged() const {
    if (!rowConfig_) return;
    // The announcement travels from row to section to configuration. A row that is not attached to
    // both posts nothing.
    auto section = rowConfig_->section();
    auto configuration = section ? section->configuration() : nullptr;
    if (configuration) configuration->postConfigurationChangedNotification();
}

std::string QMUIVCFormCell::localizedLabel() const {
    return rowConfig_ ? QMUIVCFormConfigurationEntity::localizationForKey(rowConfig_->labelKey()) : std::string();
}

std::string formDisplayText(const foundation::Value& value) {
    if (value.isNull()) return {};
    // Strings are shown exactly as stored, and other types go through textOf.
    if (const auto* text = value.asString()) return *text;
    return rowvalues::textOf(value);
}

uikit::UIImagePtr formApplicationImage(const std::optional<std::string>& name) {
    if (!name || name->empty()) return nullptr;
    return uikit::UIImage::named(*name);
}

std::string formApplicationText(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    // Looks the key up in the application's own bundle and falls back to the key itself if there
    // is no main bundle.
    return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

void setAccessoryCheckmarkImage(uikit::UITableViewCell& cell, const uikit::UIImagePtr& image) {
    // The image replaces the accessory just for cells that currently show a checkmark. In UIKit an
    // accessory view takes precedence over the accessory type, so the type can stay as it is.
    if (cell.accessoryType() != uikit::UITableViewCellAccessoryType::checkmark) return;
    cell.setAccessoryView(std::make_shared<uikit::UIImageView>(image));
}

void setAccessoryDetailButtonImage(uikit::UITableViewCell& cell, const uikit::UIImagePtr& image) {
    if (cell.accessoryType() != uikit::UITableViewCellAccessoryType::detailButton) return;
    cell.setAccessoryView(std::make_shared<uikit::UIImageView>(image));
}

void registerNibForCellReuseIdentifier(uikit::UITableView& tableView, const std::string& identifier) {
    registerFormInterfaceFiles();
    // Cells of other libraries' classes register their own interface files.
    const auto bundle = viewControllersInterfaceBundle();
    // If the bundle has no such nib, the table is left untouched and any earlier registration
    // stays in force.
    if (!uikit::UINib::exists(identifier, bundle)) return;
    tableView.registerNib(uikit::UINib::nibWithName(identifier, bundle), identifier);
}

}  // namespace qmuiviewcontrollers
