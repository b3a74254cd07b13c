/*
 * Ties a form row's lower and upper value to the wheels of the range sheet. A press on the button
 * gathers the row's lists and formatted values, presents the sheet with this cell as its delegate,
 * and fills the wheels once the presentation has finished. While the sheet is up, a selection goes
 * through rangeBoundsOfWheelTexts into the row, and the button's title and spoken label are then
 * read back from the row. Closing restores the button's look before the form hears of the change.
 * Label, button and open sheet are held weakly and locked before use.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/RangePicker/QMUIVCPickerControlCell.hpp"

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Cells/QMUIElementStylable.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIDataValueRange.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormSection.hpp"

namespace qmuiviewcontrollers {

namespace {

using RangeWheelValue = PickerControllerValueType<std::string>;

// The bounds a pair of wheel texts stands for; pairs the row cannot store clear both.
std::pair<foundation::Value, foundation::Value> rangeBoundsOfWheelTexts(const RangeWheelValue& from,
                                                                        const RangeWheelValue& to) {
    // A missing upper text means an open range, so the lower bound is kept and the upper is stored
    // empty. Two texts of different kinds, such as an integer with a decimal, match no branch and
    // fall to the empty pair at the end.
    const bool noTo = std::holds_alternative<PickerValueNone>(to);
    if (const auto* f = std::get_if<PickerValueInt>(&from)) {
        if (const auto* t = std::get_if<PickerValueInt>(&to)) return {f->value, t->value};
        if (noTo) return {f->value, {}};
    } else if (const auto* f = std::get_if<PickerValueDecimal>(&from)) {
        if (const auto* t = std::get_if<PickerValueDecimal>(&to)) return {f->value, t->value};
        if (noTo) return {f->value, {}};
    } else if (const auto* f = std::get_if<PickerValueCurrency<std::string>>(&from)) {
        // Currency texts are abbreviations, so both ends go through intFromAbbreviation and the
        // row stores plain integers.
        if (const auto* t = std::get_if<PickerValueCurrency<std::string>>(&to))
            return {intFromAbbreviation(f->value), intFromAbbreviation(t->value)};
        if (noTo) return {intFromAbbreviation(f->value), {}};
    } else if (const auto* f = std::get_if<PickerValueDate<std::string>>(&from)) {
        // A date counts as a lower bound alone and is stored as a number of months, not as a date.
        // With an upper value beside it, both bounds end up empty.
        if (noTo) return {pickerControlStoredMonthCount(f->value), {}};
    } else if (std::holds_alternative<PickerValueNone>(from)) {
        // Open lower end: the kind is taken from the upper text instead. Dates have no case here,
        // so a date standing alone as upper value clears both bounds.
        if (const auto* t = std::get_if<PickerValueInt>(&to)) return {{}, t->value};
        if (const auto* t = std::get_if<PickerValueDecimal>(&to)) return {{}, t->value};
        if (const auto* t = std::get_if<PickerValueCurrency<std::string>>(&to))
            return {{}, intFromAbbreviation(t->value)};
    }
    return {};
}

}  // namespace

// Works on the current time, so the same text gives a smaller count as months pass, and a date far
// enough in the past gives a negative one. On 15 March, the first of June is two whole months away
// and yields 3.
std::int64_t pickerControlStoredMonthCount(const std::string& dateText) {
    std::string_view text = dateText;
    // The leading day is cut off before parsing: "01.06.2030" reaches the formatter as "06.2030".
    if (text.starts_with("01.")) text.remove_prefix(3);
    std::int64_t months = 0;
    if (!text.empty()) {
        if (auto date = dateFormatter().date(std::string(text))) {
            auto difference = foundation::Calendar::current().dateComponents({foundation::CalendarComponent::month},
                                                                             foundation::Date::now(), *date);
            // An empty or unparsed text skips this and leaves the count at 0, so the function
            // returns 1 for it.
            months = difference.month.value_or(0);
        }
    }
    return months + 1;
}

// Can run again for another row: title and spoken label are set to nothing when there is no row,
// so no text of an earlier row stays behind.
void QMUIVCPickerControlCell::configureCell() {
    firstRun = true;
    const auto label = localizedLabel();
    if (auto description = itemDescription.lock()) description->setText(label);
    auto button = itemValue.lock();
    if (!button) return;
    const auto& row = rowConfig();
    button->setTitle(row ? row->itemValueTitle() : std::nullopt, uikit::UIControlStateNormal);
    button->setAccessibilityIdentifier(label + " Picker");
    // A long range text shrinks to at most three quarters of its font size to fit the button's
    // width.
    if (const auto& title = button->titleLabel()) {
        title->setAdjustsFontSizeToFitWidth(true);
        title->setMinimumScaleFactor(0.75);
    }
    updateAccessibilityLabel();
}

// Reads the spoken text from the row, so it has to run after the row's bounds have been written;
// configureCell and pickerViewControllerDidSelect both call it last.
void QMUIVCPickerControlCell::updateAccessibilityLabel() {
    auto button = itemValue.lock();
    if (!button) return;
    button->setAccessibilityLabel(rowConfig() ? rowConfig()->itemValueAccessibleTitle() : std::nullopt);
}

void QMUIVCPickerControlCell::onItemValuePressed(const std::shared_ptr<foundation::NSObject>&) {
    foundation::dispatchPreconditionOnMain("QMUIVCPickerControlCell");
    if (auto button = itemValue.lock()) {
        button->setTintColor(qmuiutils::quelmoBlue60());
        if (const auto& title = button->titleLabel()) {
            // The font is kept before the bold trait is added, because
            // pickerViewControllerWillClose puts this very font back.
            defaultItemValueFont = title->font();
            if (defaultItemValueFont)
                title->setFont(defaultItemValueFont->withSymbolicTraits(defaultItemValueFont->symbolicTraits() |
                                                                        uikit::UIFontDescriptorTraitBold));
        }
    }
    const auto& row = rowConfig();
    if (!row) return;
    auto sheet =
        QMUIVCPickerViewController::pickerViewController(uikit::weakAs<QMUIVCPickerViewControllerDelegate>(*this));
    std::vector<std::string> fromList;
    std::vector<std::string> toList;
    switch (row->valueType()) {
        case QMUIVCDataEntryValueTypes::Integer:
        case QMUIVCDataEntryValueTypes::Decimal:
        case QMUIVCDataEntryValueTypes::Currency:
            fromList = row->fromRange();
            toList = row->toRange();
            break;
        // Dates have a single list in the row, so the second wheel gets a copy of the first one's
        // entries.
        case QMUIVCDataEntryValueTypes::Date:
            fromList = row->fromRange();
            toList = fromList;
            break;
        default:
            return;
    }
    const auto type = row->valueType();
    auto initialFrom = formattedRowValue(row->rowValue(), type);
    // A row with one wheel passes no upper value, which keeps configure from selecting a row in a
    // second wheel that does not exist.
    auto initialTo = row->pickerComponents() >= 2 ? formattedRowValue(row->rowUpperValue(), type) : std::nullopt;
    auto presenter = QMUIAlerts::topViewController();
    if (!presenter) return;
    const auto components = row->pickerComponents();
    // The completion holds cell and sheet weakly, so it prolongs the life of neither. If the cell
    // is gone by then, the sheet is still configured.
    std::weak_ptr<QMUIVCPickerControlCell> weakCell =
        std::static_pointer_cast<QMUIVCPickerControlCell>(shared_from_this());
    std::weak_ptr<QMUIVCPickerViewController> weakSheet = sheet;
    // The wheels are filled in the completion, not before, because configure measures the view's
    // width to centre a lone title. The lambda is mutable so that the captured lists can be moved
    // out; it can therefore hand them over just once.
    presenter->present(sheet, true,
                       [weakCell, weakSheet, fromList = std::move(fromList), toList = std::move(toList),
                        initialFrom = std::move(initialFrom), initialTo = std::move(initialTo), components]() mutable {
                           auto shown = weakSheet.lock();
                           if (!shown) return;
                           shown->configure(std::move(fromList), std::move(toList), std::move(initialFrom),
                                            std::move(initialTo), components);
                           if (auto cell = weakCell.lock()) cell->firstRun = false;
                       });
}

void QMUIVCPickerControlCell::applyStyle(const QMUIVCFormStylingDefinition& definition) {
    QMUIVCFormCell::applyStyle(definition);
    // The namespace is needed: inside the class the plain name finds the member applyStyle, which
    // hides the free function for labels.
    if (auto description = itemDescription.lock()) qmuiviewcontrollers::applyStyle(*description, definition);
}

// Gives assistive readers the full number in place of the short wheel text. Other value types are
// read out as displayed, and a missing value gets no label.
std::optional<std::string> QMUIVCPickerControlCell::pickerViewControllerAccesibilityLabelForValue(
    QMUIVCPickerViewController&, const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const auto type = rowConfig() ? rowConfig()->valueType() : QMUIVCDataEntryValueTypes::None;
    if (type == QMUIVCDataEntryValueTypes::Currency) {
        // A result of 0 falls back to the displayed text, so an entry that yields no amount is not
        // read out as zero.
        const auto amount = intFromAbbreviation(*value);
        return amount != 0 ? std::to_string(amount) : *value;
    }
    if (type == QMUIVCDataEntryValueTypes::Decimal) {
        const auto parsed = pickerControllerValueTypeForText(type, value);
        if (const auto* d = std::get_if<PickerValueDecimal>(&parsed)) return plainDecimalText(d->value);
    }
    return value;
}

// Writes both bounds on each call, even if one wheel moved, since turning one wheel can drag the
// other along. The form is not told here; that waits for pickerViewControllerWillClose.
void QMUIVCPickerControlCell::pickerViewControllerDidSelect(QMUIVCPickerViewController&,
                                                            const std::optional<std::string>& fromValue,
                                                            const std::optional<std::string>& toValue) {
    const auto& row = rowConfig();
    if (!row) return;
    const auto type = row->valueType();
    auto [lower, upper] = rangeBoundsOfWheelTexts(pickerControllerValueTypeForText(type, fromValue),
                                                  pickerControllerValueTypeForText(type, toValue));
    row->setRowValue(std::move(lower));
    row->setRowUpperValue(std::move(upper));
    if (auto button = itemValue.lock()) button->setTitle(row->itemValueTitle(), uikit::UIControlStateNormal);
    updateAccessibilityLabel();
}

// Runs while the sheet is still presented, as the sheet calls it before it dismisses itself. The
// button is restored first, so this happens even for a cell without a row.
void QMUIVCPickerControlCell::pickerViewControllerWillClose(QMUIVCPickerViewController&) {
    if (auto button = itemValue.lock()) {
        // The closed value keeps the dark grey of values: the platform's light grey is too faint to read.
        button->setTintColor(qmuiutils::quelmoGrey90());
        if (const auto& title = button->titleLabel()) {
            if (defaultItemValueFont) title->setFont(defaultItemValueFont);
        }
    }
    const auto& row = rowConfig();
    if (!row) return;
    // The action reaches the form before postRowChanged announces the change, so code run by the
    // action sees the new bounds but comes ahead of the listeners. A row without an action skips
    // straight to the announcement.
    if (row->action()) {
        if (auto d = delegate()) d->formCellPerformAction(*this, *row->action());
    }
    postRowChanged();
}

}  // namespace qmuiviewcontrollers
