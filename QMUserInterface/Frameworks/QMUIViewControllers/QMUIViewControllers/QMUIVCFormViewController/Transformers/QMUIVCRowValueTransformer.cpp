/*
 * Turns form row values into display text, turns typed text back into row values, and makes
 * transformers by class name. Only the text field transformer works both ways: transformedValue
 * picks a format by the row's value type, and the two reverse methods share convertedText, one
 * with the row's limits and one without. Currency amounts are grouped on the way out and come back
 * as plain integers, whereas phone numbers are grouped on the way back, so the row value itself
 * holds the blanks. The slider and stepper transformers only produce text.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Transformers/QMUIVCRowValueTransformer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "Platform/Foundation/CharacterSet.hpp"
#include "Platform/Foundation/NumberFormatter.hpp"
#include "Platform/Foundation/Text.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRowInternal.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCRowValuesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

// Safe to call before every lookup: call_once runs the registration a single time, and threads
// that arrive meanwhile wait until it is done.
void registerBuiltInRowValueTransformers() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        auto& registry = foundation::ClassRegistry::shared();
        registry.registerClass<QMUIVCTextFieldRowValueTransformer>("QMUIVCTextFieldRowValueTransformer");
        registry.registerClass<QMUIVCSliderRowValueTransformer>("QMUIVCSliderRowValueTransformer");
        registry.registerClass<QMUIVCStepperRowValueTransformer>("QMUIVCStepperRowValueTransformer");
    });
}

// Callers here pass values already narrowed to float. The longest such text has a sign, 39 digits,
// a point and one digit, 42 characters in all, so it fits the buffer; snprintf would cut off the
// text of a very large double.
std::string transformerTextWithOneFractionDigit(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The platform's single-precision rounding of value / step to a whole number, halves away from zero.
float roundedOntoStep(float value, float step) { return step * std::round(value / step); }

}  // namespace

std::shared_ptr<QMUIVCRowValueTransformer> QMUIVCRowValueTransformer::transformerWithClassName(
    const std::string& className) {
    // Has to come before the isRegistered test, or the built-in names would be refused on the
    // first call.
    registerBuiltInRowValueTransformers();
    auto& registry = foundation::ClassRegistry::shared();
    if (!registry.isRegistered(className)) {
        qmcore::logWarning("Refused value transformer class \"" + className + "\": no such class is registered");
        return nullptr;
    }
    // The new object has no row yet; until setRowConfig is called, a built-in transformer works as
    // if its row were gone.
    auto transformer = registry.create<QMUIVCRowValueTransformer>(className);
    if (!transformer) {
        qmcore::logWarning("Refused value transformer class \"" + className + "\": it is no row value transformer");
    }
    return transformer;
}

// Null gives an empty text rather than a zero. Phone values take the default branch, because
// convertedText has already put the blanks into the row value.
foundation::Value QMUIVCTextFieldRowValueTransformer::transformedValue(const foundation::Value& value) const {
    if (value.isNull()) return std::string();
    auto row = rowConfig();
    const auto type = row ? row->valueType() : QMUIVCDataEntryValueTypes::None;
    switch (type) {
        case QMUIVCDataEntryValueTypes::Integer:
            return std::to_string(rowvalues::integerValueOf(value));
        case QMUIVCDataEntryValueTypes::Decimal:
            return transformerTextWithOneFractionDigit(static_cast<float>(rowvalues::doubleValueOf(value)));
        case QMUIVCDataEntryValueTypes::Currency:
            return formatCurrencyNumber(value);
        default:
            return rowvalues::textOf(value);
    }
}

// An emptied field gives null, not 0 raised to the minimum, so "no entry" stays distinct from a
// number.
foundation::Value QMUIVCTextFieldRowValueTransformer::reverseTransformedValue(const foundation::Value& value) const {
    if (!value.isString() || qmcore::QMCUtilities::isNilOrEmpty(*value.asString())) return nullptr;
    return convertedText(*value.asString(), true);
}

foundation::Value QMUIVCTextFieldRowValueTransformer::reverseTransformedValueIgnoringBounds(
    const foundation::Value& value) const {
    if (!value.isString() || qmcore::QMCUtilities::isNilOrEmpty(*value.asString())) return nullptr;
    return convertedText(*value.asString(), false);
}

foundation::Value QMUIVCTextFieldRowValueTransformer::convertedText(const std::string& text, bool withBounds) const {
    // Two views of the same row: a null `row` switches bounds and step off, while `typeRow` still
    // supplies the value type. Without bounds the text is therefore still converted to the right
    // kind of value.
    auto row = withBounds ? rowConfig() : nullptr;
    auto typeRow = rowConfig();
    const auto type = typeRow ? typeRow->valueType() : QMUIVCDataEntryValueTypes::None;
    switch (type) {
        case QMUIVCDataEntryValueTypes::Integer: {
            std::int64_t n = rowvalues::integerValueOf(foundation::Value(text));
            if (!row) return n;
            auto clamp = [&row](std::int64_t x) {
                // The minimum is applied first and the maximum last, so the maximum wins if they
                // contradict each other: with minimum 10 and maximum 5, each input ends as 5.
                if (!row->minValue().isNull()) x = std::max(x, rowvalues::integerValueOf(row->minValue()));
                if (!row->maxValue().isNull()) x = std::min(x, rowvalues::integerValueOf(row->maxValue()));
                return x;
            };
            n = clamp(n);
            const float step = static_cast<float>(rowvalues::doubleValueOf(row->stepIncrement()));
            // Step 0 means no grid, and skipping it avoids a division by zero. The grid starts at
            // 0, not at the minimum: with step 5, 7 becomes 5 (1.4 rounds to 1) and 8 becomes 10
            // (1.6 rounds to 2). A maximum of 9 then brings that 10 back to 9.
            if (step != 0) {
                // Stepping may leave the bounds (0 on a 3-step grid below a minimum of 1), so the
                // bounds are applied once more: they win over the grid.
                n = clamp(static_cast<std::int64_t>(roundedOntoStep(static_cast<float>(n), step)));
            }
            return n;
        }
        case QMUIVCDataEntryValueTypes::Decimal: {
            // Value, bounds and step are all narrowed to float before they are compared, so they
            // carry the same rounding. The result is widened again at the end and keeps the
            // float's digits: 0.1 comes back as about 0.100000001.
            float f = static_cast<float>(rowvalues::doubleValueOf(foundation::Value(text)));
            if (!row) return static_cast<double>(f);
            auto clamp = [&row](float x) {
                if (!row->minValue().isNull())
                    x = std::max(x, static_cast<float>(rowvalues::doubleValueOf(row->minValue())));
                if (!row->maxValue().isNull())
                    x = std::min(x, static_cast<float>(rowvalues::doubleValueOf(row->maxValue())));
                return x;
            };
            f = clamp(f);
            const float step = static_cast<float>(rowvalues::doubleValueOf(row->stepIncrement()));
            // With step 0.5, 0.8 gives 1.6 steps, rounds to 2 and becomes 1.0; a maximum of 0.9
            // then makes it 0.9.
            if (step != 0) f = clamp(roundedOntoStep(f, step));
            return static_cast<double>(f);
        }
        case QMUIVCDataEntryValueTypes::Phone:
            return formatPhoneNumber(text);
        case QMUIVCDataEntryValueTypes::Currency: {
            // Takes out the separators that formatCurrencyNumber puts in, so 1'250'000 is read as
            // 1250000.
            std::string digits;
            for (char c : text) {
                if (c != '\'') digits.push_back(c);
            }
            std::int64_t n = rowvalues::integerValueOf(foundation::Value(digits));
            if (!row) return n;
            // Currency amounts are held within the bounds only; the row's step plays no part here.
            if (!row->minValue().isNull()) n = std::max(n, rowvalues::integerValueOf(row->minValue()));
            if (!row->maxValue().isNull()) n = std::min(n, rowvalues::integerValueOf(row->maxValue()));
            return n;
        }
        default:
            return text;
    }
}

std::string QMUIVCTextFieldRowValueTransformer::formatPhoneNumber(const std::string& text) {
    // Blanks of any kind (a pasted number may hold no-break spaces) and line breaks go.
    const auto blanks = foundation::CharacterSet::whitespacesAndNewlines();
    // The grouping works on compact text, so a number that is already grouped comes out the same
    // when it is converted again.
    std::u32string kept;
    for (char32_t scalar : foundation::unicodeScalars(text)) {
        if (!blanks.contains(scalar)) kept.push_back(scalar);
    }
    const std::string compact = foundation::fromUnicodeScalars(kept);
    auto startsWith = [&compact](std::string_view prefix) { return compact.starts_with(prefix); };
    if (startsWith("+"))
        return formatPhoneNumber(
            compact, startsWith("+41") ? std::vector<std::size_t>{3, 2, 3, 2, 2} : std::vector<std::size_t>{3, 100});
    if (startsWith("00"))
        return formatPhoneNumber(
            compact, startsWith("0041") ? std::vector<std::size_t>{4, 2, 3, 2, 2} : std::vector<std::size_t>{4, 100});
    // National numbers: 0791234567 becomes 079 123 45 67. Prefixes of two zeros were handled
    // above. Text that fits no pattern is returned as typed, with its own blanks, not in the
    // compact form.
    if (compact.size() >= 2 && compact[0] == '0' && compact[1] != '0') return formatPhoneNumber(compact, {3, 3, 2, 2});
    return text;
}

std::string QMUIVCTextFieldRowValueTransformer::formatPhoneNumber(const std::string& text,
                                                                  const std::vector<std::size_t>& withGrouping) {
    // Group lengths count characters, not bytes.
    std::vector<std::size_t> starts;
    // Records where each UTF-8 character starts by skipping continuation bytes (binary 10xxxxxx).
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    const std::size_t length = starts.size();
    // Positions at or past the end map to the text's size, which append accepts as a start and
    // then adds nothing.
    auto byteOffset = [&](std::size_t character) { return character < length ? starts[character] : text.size(); };
    std::string result;
    std::size_t p = 0;
    for (std::size_t g = 0; g < withGrouping.size(); ++g) {
        const std::size_t groupLength = withGrouping[g];
        // A group that cannot be filled ends the loop, and the append below adds what is left:
        // 07912 in groups of 3-3-2-2 gives 079 12. The group length of 100 relies on this:
        // +49301234567 becomes +49 301234567, with the rest in one piece. Surplus characters
        // follow the last group without a blank, so 07912345678 ends in 678.
        if (p + groupLength > length) break;
        result.append(text, byteOffset(p), byteOffset(p + groupLength) - byteOffset(p));
        p += groupLength;
        // No blank after the last group, nor at the very end of the text.
        if (g + 1 < withGrouping.size() && p < length) result.push_back(' ');
    }
    result.append(text, byteOffset(p), std::string::npos);
    return result;
}

std::string QMUIVCTextFieldRowValueTransformer::formatCurrencyNumber(const foundation::Value& number) {
    foundation::NumberFormatter formatter;
    formatter.setGroupingSeparator("'");
    formatter.setGroupingSize(3);
    formatter.setUsesGroupingSeparator(true);
    // Integers have their own overload, so amounts beyond 2^53 do not lose digits by passing
    // through double.
    auto text = number.isInteger() ? formatter.string(rowvalues::integerValueOf(number))
                                   : formatter.string(rowvalues::doubleValueOf(number));
    return text.value_or(std::string());
}

// The local shared pointer keeps the row alive while the helper uses the raw one, which is null
// when there is no row.
foundation::Value QMUIVCSliderRowValueTransformer::transformedValue(const foundation::Value& value) const {
    auto row = rowConfig();
    return sliderTextOfRowValue(row.get(), value);
}

// The value type affects only the plain text: 2.9 shows as 2.9 for a decimal row and is cut to 2
// otherwise. A format string is given the floating-point number in both cases, so its placeholder
// must suit a double; the plain text goes along as the fallback.
foundation::Value QMUIVCStepperRowValueTransformer::transformedValue(const foundation::Value& value) const {
    auto row = rowConfig();
    const double floatValue = static_cast<float>(rowvalues::doubleValueOf(value));
    const bool decimal = row && row->valueType() == QMUIVCDataEntryValueTypes::Decimal;
    std::string plain = decimal ? transformerTextWithOneFractionDigit(floatValue)
                                : std::to_string(static_cast<std::int64_t>(std::trunc(floatValue)));
    if (!row || !row->valueFormatString()) return plain;
    return rowvalues::formattedWithFallback(*row->valueFormatString(), {floatValue}, std::move(plain));
}

}  // namespace qmuiviewcontrollers
