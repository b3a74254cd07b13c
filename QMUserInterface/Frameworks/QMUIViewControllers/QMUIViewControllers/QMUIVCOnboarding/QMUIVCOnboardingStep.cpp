/*
 * Builds onboarding steps from scenario dictionaries and converts step styles to and from their
 * identifiers. Each subclass's loadFrom runs the base version first, which reads the id and the
 * style, then reads its own keys in a fixed order and stops at the first failure. A step whose
 * loadFrom returned false may be partly filled, so it must be dropped, not shown. The lookup by
 * identifier has no table of its own: it compares against the texts of the style switch.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingStep.hpp"

#include "QMCore/Classes/QMCLog.hpp"

namespace qmuiviewcontrollers {

namespace {

// The text under `key`, or an error line "<missingMessage><dictionary>" and none.
std::optional<std::string> onboardingRequiredText(const foundation::Value::Dictionary& dictionary, std::string_view key,
                                                  std::string_view missingMessage) {
    // Only the kind of value is tested, so an empty string counts as present.
    if (const auto* text = dictionary[key].asString()) return *text;
    qmcore::logError(std::string(missingMessage) + foundation::Value(dictionary).description());
    return std::nullopt;
}

}  // namespace

std::optional<QMUIVCOnboardingStepStyle> onboardingStepStyleFromRawValue(unsigned long rawValue) {
    // Casting a larger number would make a style that has no enumerator: 3 gives iconTextRows, 4
    // gives none. A new style needs this limit raised.
    if (rawValue > 3) return std::nullopt;
    return static_cast<QMUIVCOnboardingStepStyle>(rawValue);
}

std::optional<QMUIVCOnboardingStepStyle> onboardingStepStyleFromIdentifier(std::string_view identifier) {
    // A style left out of this list could not be found by its identifier. The comparison is exact
    // and case-sensitive.
    for (auto style : {QMUIVCOnboardingStepStyle::text, QMUIVCOnboardingStepStyle::textImage,
                       QMUIVCOnboardingStepStyle::titleTextImage, QMUIVCOnboardingStepStyle::iconTextRows}) {
        if (onboardingStepStyleIdentifier(style) == identifier) return style;
    }
    return std::nullopt;
}

std::string_view onboardingStepStyleIdentifier(QMUIVCOnboardingStepStyle style) {
    switch (style) {
        case QMUIVCOnboardingStepStyle::text:
            return "Text";
        case QMUIVCOnboardingStepStyle::textImage:
            return "TextImage";
        case QMUIVCOnboardingStepStyle::titleTextImage:
            return "TitleTextImage";
        case QMUIVCOnboardingStepStyle::iconTextRows:
            return "IconTextRows";
    }
    // Reached just for a value outside the enumerators. With no default case above, a compiler can
    // warn when a new style is not handled.
    return "Text";
}

bool QMUIVCOnboardingStep::loadFrom(const foundation::Value::Dictionary& dictionary) {
    // Both keys go into locals before a field is set, so a failure here leaves the previous id and
    // style in place.
    auto stepID = onboardingRequiredText(dictionary, "StepID", "Missing StepID in dictionary: ");
    if (!stepID) return false;
    auto styleIdentifier = onboardingRequiredText(dictionary, "Style", "Missing Style identifier in dictionary: ");
    if (!styleIdentifier) return false;
    stepID_ = std::move(stepID);
    // The sequence has warned about an unknown style already and made this a text step.
    style_ = onboardingStepStyleFromIdentifier(*styleIdentifier).value_or(QMUIVCOnboardingStepStyle::text);
    return true;
}

bool QMUIVCOnboardingTextStep::loadFrom(const foundation::Value::Dictionary& dictionary) {
    if (!QMUIVCOnboardingStep::loadFrom(dictionary)) return false;
    // The result is stored even when the key is missing, so a failed load also clears an earlier
    // text.
    text_ = onboardingRequiredText(dictionary, "Text", "Missing Text in dictionary: ");
    return text_.has_value();
}

bool QMUIVCOnboardingTextImageStep::loadFrom(const foundation::Value::Dictionary& dictionary) {
    if (!QMUIVCOnboardingStep::loadFrom(dictionary)) return false;
    text_ = onboardingRequiredText(dictionary, "Text", "Missing Text in dictionary: ");
    // Stopping here means one error line per failed load, and imageName_ keeps its previous value.
    if (!text_) return false;
    imageName_ = onboardingRequiredText(dictionary, "ImageName", "Missing ImageName in dictionary: ");
    return imageName_.has_value();
}

bool QMUIVCOnboardingTitleTextImageStep::loadFrom(const foundation::Value::Dictionary& dictionary) {
    if (!QMUIVCOnboardingStep::loadFrom(dictionary)) return false;
    title_ = onboardingRequiredText(dictionary, "Title", "Missing Title in dictionary: ");
    if (!title_) return false;
    text_ = onboardingRequiredText(dictionary, "Text", "Missing Text in dictionary: ");
    if (!text_) return false;
    imageName_ = onboardingRequiredText(dictionary, "ImageName", "Missing ImageName in dictionary: ");
    return imageName_.has_value();
}

bool QMUIVCOnboardingIconTextRowsStep::loadFrom(const foundation::Value::Dictionary& dictionary) {
    if (!QMUIVCOnboardingStep::loadFrom(dictionary)) return false;
    // An empty array is not a null pointer, so it passes and the step loads without rows.
    const auto* rows = dictionary["Rows"].asArray();
    if (!rows) {
        qmcore::logError("Missing Rows in dictionary: " + foundation::Value(dictionary).description());
        return false;
    }
    // Rows gather in a local, so a bad row halfway through leaves rows_ untouched, though the base
    // has by then replaced the id and style.
    std::vector<std::shared_ptr<QMUIVCOnboardingIconTextRow>> loaded;
    for (const auto& rowValue : *rows) {
        const auto* rowDictionary = rowValue.asDictionary();
        // The row's constructor is private and open to this class as a friend; std::make_shared
        // could not call it.
        std::shared_ptr<QMUIVCOnboardingIconTextRow> row(new QMUIVCOnboardingIconTextRow());
        if (rowDictionary) {
            row->text_ = onboardingRequiredText(*rowDictionary, "Text", "Missing Text in dictionary: ");
            if (row->text_) {
                row->imageName_ =
                    onboardingRequiredText(*rowDictionary, "ImageName", "Missing ImageName in dictionary: ");
            }
        }
        // A missing key logs twice, first the key and then the row; a row that is no dictionary
        // logs just this line. With three rows and no "ImageName" in the second, the third is
        // never read.
        if (!rowDictionary || !row->text_ || !row->imageName_) {
            qmcore::logError("Failed to create Row from dictionary: " + rowValue.description());
            return false;
        }
        loaded.push_back(std::move(row));
    }
    rows_ = std::move(loaded);
    return true;
}

}  // namespace qmuiviewcontrollers
