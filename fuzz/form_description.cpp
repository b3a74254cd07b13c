// The application's form descriptions and form styling, as property lists: the
// first byte chooses which, the rest is the file. Any bytes give no form or a
// whole one, whose rows describe their values, ranges and titles in both view
// modes and are found by name; a styling gives each control style's font and
// colour or nothing; never a crash or a runaway.

#include <array>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "fuzz/FuzzSupport.hpp"

using namespace qmuiviewcontrollers;

namespace {

constexpr std::array<std::string_view, 8> kControlStyles = {
    QMUIVCFormControlStyleLabel,     QMUIVCFormControlStyleValue,
    QMUIVCFormControlStyleButton,    QMUIVCFormControlStyleSegmentedControl,
    QMUIVCFormControlStyleTextField, QMUIVCFormControlStyleValueField,
    QMUIVCFormControlStyleTextView,  QMUIVCFormControlStylePlaceholderView};

void walkRow(const QMUIVCFormRow& row, const QMUIVCFormConfiguration& form) {
    (void)row.isValid();
    (void)row.valueDescription();
    (void)row.defaultValueDescription();
    (void)row.canSetBoundaryValuesAsDefault();
    (void)row.itemValueTitle();
    (void)row.itemValueAccessibleTitle();
    auto [from, to] = row.ranges();
    (void)from;
    (void)to;
    if (const auto& name = row.name())
        quelmofuzz::check(form.findRowByName(*name) != nullptr, "a row is found by its name");
}

void walkForm(QMUIVCFormConfiguration& form) {
    for (bool extended : {false, true}) {
        form.setExtendedViewMode(extended);
        for (std::size_t s = 0; s < form.sections().size(); ++s) {
            const auto& section = *form.sections()[s];
            const auto& shown = extended ? section.extendedRows() : section.rows();
            for (std::size_t r = 0; r < shown.size(); ++r) {
                auto row = form.formRowAtIndexPath(s, r);
                quelmofuzz::check(row == shown[r], "a shown row is found at its index path");
                walkRow(*row, form);
            }
            quelmofuzz::check(form.formRowAtIndexPath(s, shown.size()) == nullptr, "no row past a section's end");
        }
    }
    (void)form.collectFormData();
    (void)form.description();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto root = foundation::PropertyListSerialization::propertyList(foundation::Data(data + 1, size - 1));
    if (!root || !root.value().isDictionary()) return 0;
    const auto& dictionary = *root.value().asDictionary();
    if (data[0] & 1) {
        auto styling = QMUIVCFormStylingDefinition::initWithRootDict(&dictionary);
        quelmofuzz::check(styling != nullptr, "a dictionary makes a styling");
        for (auto style : kControlStyles) {
            (void)styling->attributesForControlStyle(style);
            (void)styling->fontForControlStyle(style);
            (void)styling->textColorForControlStyle(style);
        }
        return 0;
    }
    if (auto form = QMUIVCFormConfiguration::initWithConfigurationData(&dictionary)) walkForm(*form);
    return 0;
}
