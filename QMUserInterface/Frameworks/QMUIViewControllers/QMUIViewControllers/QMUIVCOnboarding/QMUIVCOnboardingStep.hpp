#pragma once
// One coach mark: a popover of one of four styles, read from a step dictionary
// of a scenario file. Steps are made only by loading their sequence; a step
// whose keys are missing is never handed out, so every step shown has the texts
// of its style. "Text" and "Title" hold localisation keys of the main string
// table, "ImageName" names an image of the application.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Value.hpp"

namespace qmuiviewcontrollers {

enum class QMUIVCOnboardingStepStyle : unsigned long {
    text = 0,
    textImage = 1,
    titleTextImage = 2,
    iconTextRows = 3,
};

inline unsigned long rawValue(QMUIVCOnboardingStepStyle style) { return static_cast<unsigned long>(style); }
/// The style of a raw value; none above 3.
std::optional<QMUIVCOnboardingStepStyle> onboardingStepStyleFromRawValue(unsigned long rawValue);
/// The style named "Text", "TextImage", "TitleTextImage" or "IconTextRows"; none for any other text.
std::optional<QMUIVCOnboardingStepStyle> onboardingStepStyleFromIdentifier(std::string_view identifier);
/// The identifier of a style in scenario files.
std::string_view onboardingStepStyleIdentifier(QMUIVCOnboardingStepStyle style);

class QMUIVCOnboardingSequence;

class QMUIVCOnboardingStep {
public:
    virtual ~QMUIVCOnboardingStep() = default;
    QMUIVCOnboardingStep(const QMUIVCOnboardingStep&) = delete;
    QMUIVCOnboardingStep& operator=(const QMUIVCOnboardingStep&) = delete;

    const std::optional<std::string>& stepID() const { return stepID_; }
    void setStepID(std::optional<std::string> stepID) { stepID_ = std::move(stepID); }
    QMUIVCOnboardingStepStyle style() const { return style_; }

    /// Reads "StepID" and "Style", then the keys of the style; false (with an error line) when a
    /// required key is missing or of the wrong kind. Subclasses run this first.
    virtual bool loadFrom(const foundation::Value::Dictionary& dictionary);

protected:
    QMUIVCOnboardingStep() = default;

private:
    std::optional<std::string> stepID_;
    QMUIVCOnboardingStepStyle style_ = QMUIVCOnboardingStepStyle::text;
};

class QMUIVCOnboardingTextStep final : public QMUIVCOnboardingStep {
public:
    const std::optional<std::string>& text() const { return text_; }
    bool loadFrom(const foundation::Value::Dictionary& dictionary) override;

private:
    friend class QMUIVCOnboardingSequence;
    QMUIVCOnboardingTextStep() = default;
    std::optional<std::string> text_;
};

class QMUIVCOnboardingTextImageStep final : public QMUIVCOnboardingStep {
public:
    const std::optional<std::string>& text() const { return text_; }
    const std::optional<std::string>& imageName() const { return imageName_; }
    bool loadFrom(const foundation::Value::Dictionary& dictionary) override;

private:
    friend class QMUIVCOnboardingSequence;
    QMUIVCOnboardingTextImageStep() = default;
    std::optional<std::string> text_;
    std::optional<std::string> imageName_;
};

class QMUIVCOnboardingTitleTextImageStep final : public QMUIVCOnboardingStep {
public:
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& text() const { return text_; }
    const std::optional<std::string>& imageName() const { return imageName_; }
    bool loadFrom(const foundation::Value::Dictionary& dictionary) override;

private:
    friend class QMUIVCOnboardingSequence;
    QMUIVCOnboardingTitleTextImageStep() = default;
    std::optional<std::string> title_;
    std::optional<std::string> text_;
    std::optional<std::string> imageName_;
};

/// One line of a rows step: an icon and a text.
class QMUIVCOnboardingIconTextRow {
public:
    const std::optional<std::string>& text() const { return text_; }
    const std::optional<std::string>& imageName() const { return imageName_; }

private:
    friend class QMUIVCOnboardingIconTextRowsStep;
    QMUIVCOnboardingIconTextRow() = default;
    std::optional<std::string> text_;
    std::optional<std::string> imageName_;
};

class QMUIVCOnboardingIconTextRowsStep final : public QMUIVCOnboardingStep {
public:
    /// The rows in file order; an empty "Rows" array gives none.
    const std::vector<std::shared_ptr<QMUIVCOnboardingIconTextRow>>& rows() const { return rows_; }
    /// A single row without "Text" or "ImageName" fails the whole step.
    bool loadFrom(const foundation::Value::Dictionary& dictionary) override;

private:
    friend class QMUIVCOnboardingSequence;
    QMUIVCOnboardingIconTextRowsStep() = default;
    std::vector<std::shared_ptr<QMUIVCOnboardingIconTextRow>> rows_;
};

}  // namespace qmuiviewcontrollers
