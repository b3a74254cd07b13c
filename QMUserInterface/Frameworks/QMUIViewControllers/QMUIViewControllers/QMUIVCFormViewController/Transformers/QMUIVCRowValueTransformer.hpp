#pragma once
// The value transformers of form cells: a row's value to display text and, for
// text fields, typed text back to a row value. Each reads its row (held weakly)
// at every call, so a change to the row takes effect at once; without a row it
// behaves as for value type 0 without bounds, step or formats.
//
// Classes named in a form description ("ValueTransformerClass") are made only
// when registered under that name; the three built-in ones register on first use.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormRow.hpp"

namespace qmuiviewcontrollers {

class QMUIVCRowValueTransformer : public foundation::NSObject {
public:
    /// The display text of a row value.
    virtual foundation::Value transformedValue(const foundation::Value& value) const = 0;
    /// The row value of a text; the value unchanged where reversing is not allowed.
    virtual foundation::Value reverseTransformedValue(const foundation::Value& value) const { return value; }
    virtual bool allowsReverseTransformation() const { return false; }
    /// What transformedValue gives: always text.
    static constexpr const char* transformedValueClass() { return "NSString"; }

    std::shared_ptr<QMUIVCFormRow> rowConfig() const { return rowConfig_.lock(); }
    void setRowConfig(const std::shared_ptr<QMUIVCFormRow>& row) { rowConfig_ = row; }

    /// A new transformer of the class registered under `className`; null, with a warning, for a
    /// name the system has not registered or a class that is no row value transformer.
    static std::shared_ptr<QMUIVCRowValueTransformer> transformerWithClassName(const std::string& className);

protected:
    QMUIVCRowValueTransformer() = default;
    explicit QMUIVCRowValueTransformer(const std::shared_ptr<QMUIVCFormRow>& row) : rowConfig_(row) {}

private:
    std::weak_ptr<QMUIVCFormRow> rowConfig_;
};

/// Text fields: integers, decimals, currency amounts with apostrophes, phone numbers, texts.
class QMUIVCTextFieldRowValueTransformer : public QMUIVCRowValueTransformer {
public:
    QMUIVCTextFieldRowValueTransformer() = default;
    explicit QMUIVCTextFieldRowValueTransformer(const std::shared_ptr<QMUIVCFormRow>& row)
        : QMUIVCRowValueTransformer(row) {}

    foundation::Value transformedValue(const foundation::Value& value) const override;
    /// The row value of a typed text, within the row's bounds and on its step (the bounds win).
    foundation::Value reverseTransformedValue(const foundation::Value& value) const override;
    /// The same conversion without bounds and step.
    foundation::Value reverseTransformedValueIgnoringBounds(const foundation::Value& value) const;
    bool allowsReverseTransformation() const override { return true; }

    /// Swiss numbers in groups of 3-3-2-2 (national), 3-2-3-2-2 (+41) or 4-2-3-2-2 (0041);
    /// other international numbers split off their prefix; anything else unchanged.
    static std::string formatPhoneNumber(const std::string& text);
    /// `text` in groups of the given lengths, separated by single blanks; the rest joins the last group.
    static std::string formatPhoneNumber(const std::string& text, const std::vector<std::size_t>& withGrouping);
    /// Whole amounts with apostrophes between groups of three (1'250'000).
    static std::string formatCurrencyNumber(const foundation::Value& number);

private:
    foundation::Value convertedText(const std::string& text, bool withBounds) const;
};

class QMUIVCSliderRowValueTransformer : public QMUIVCRowValueTransformer {
public:
    QMUIVCSliderRowValueTransformer() = default;
    explicit QMUIVCSliderRowValueTransformer(const std::shared_ptr<QMUIVCFormRow>& row)
        : QMUIVCRowValueTransformer(row) {}
    foundation::Value transformedValue(const foundation::Value& value) const override;
};

class QMUIVCStepperRowValueTransformer : public QMUIVCRowValueTransformer {
public:
    QMUIVCStepperRowValueTransformer() = default;
    explicit QMUIVCStepperRowValueTransformer(const std::shared_ptr<QMUIVCFormRow>& row)
        : QMUIVCRowValueTransformer(row) {}
    foundation::Value transformedValue(const foundation::Value& value) const override;
};

}  // namespace qmuiviewcontrollers
