#pragma once
// An ordered list of coach-mark steps shown one after another; the host is told
// when the last one has been dismissed. The sequence keeps its position for
// good: starting its scenario again does not show the steps already taken.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Value.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingStep.hpp"

namespace qmuiviewcontrollers {

class QMUIVCOnboardingSequence {
public:
    /// The sequence of a sequence dictionary ("SequenceID", "Steps"); null (with an error line) when
    /// either is missing. Steps that fail to load are left out, each with its error line; a step of
    /// an unknown style is read as a text step, with a warning.
    static std::shared_ptr<QMUIVCOnboardingSequence> load(const foundation::Value& dictionary);

    const std::optional<std::string>& sequenceID() const { return sequenceID_; }
    void setSequenceID(std::optional<std::string> sequenceID) { sequenceID_ = std::move(sequenceID); }
    const std::vector<std::shared_ptr<QMUIVCOnboardingStep>>& steps() const { return steps_; }
    /// 0 once loaded; grows by one with every step handed out.
    long nextStepIndex() const { return nextStepIndex_; }

    /// The step at nextStepIndex, which then grows by one; null when there is none left.
    std::shared_ptr<QMUIVCOnboardingStep> nextStep();

    QMUIVCOnboardingSequence(const QMUIVCOnboardingSequence&) = delete;
    QMUIVCOnboardingSequence& operator=(const QMUIVCOnboardingSequence&) = delete;

private:
    QMUIVCOnboardingSequence() = default;
    static std::shared_ptr<QMUIVCOnboardingStep> loadStep(const foundation::Value& stepDictionary);

    std::optional<std::string> sequenceID_;
    std::vector<std::shared_ptr<QMUIVCOnboardingStep>> steps_;
    long nextStepIndex_ = -1;
};

}  // namespace qmuiviewcontrollers
