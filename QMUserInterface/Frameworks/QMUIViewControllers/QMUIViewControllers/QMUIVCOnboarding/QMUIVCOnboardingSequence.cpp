/*
 * Turns one sequence dictionary into an ordered list of step objects and hands them out one at a
 * time. Loading picks a concrete step class from the style identifier and lets that object read
 * its own fields. The position only moves forward, and it moves when a step is handed out, not
 * when it is shown.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCOnboarding/QMUIVCOnboardingSequence.hpp"

#include "QMCore/Classes/QMCLog.hpp"

namespace qmuiviewcontrollers {

std::shared_ptr<QMUIVCOnboardingSequence> QMUIVCOnboardingSequence::load(const foundation::Value& dictionary) {
    const auto* sequenceID = dictionary["SequenceID"].asString();
    if (!dictionary.isDictionary() || !sequenceID) {
        qmcore::logError("Missing SequenceID in dictionary: " + dictionary.description());
        return nullptr;
    }
    const auto* steps = dictionary["Steps"].asArray();
    if (!steps) {
        qmcore::logError("Missing Steps Array in dictionary: " + dictionary.description());
        return nullptr;
    }
    std::shared_ptr<QMUIVCOnboardingSequence> sequence(new QMUIVCOnboardingSequence());
    sequence->sequenceID_ = *sequenceID;
    for (const auto& stepDictionary : *steps) {
        // Failed steps leave no gap: if the second of three fails, the list holds two steps at
        // indexes 0 and 1.
        if (auto step = loadStep(stepDictionary)) sequence->steps_.push_back(std::move(step));
    }
    // The member starts at -1, for which nextStep returns null; 0 makes the first step available.
    sequence->nextStepIndex_ = 0;
    return sequence;
}

std::shared_ptr<QMUIVCOnboardingStep> QMUIVCOnboardingSequence::loadStep(const foundation::Value& stepDictionary) {
    const auto* styleIdentifier = stepDictionary["Style"].asString();
    const auto* dictionary = stepDictionary.asDictionary();
    if (!dictionary || !styleIdentifier) {
        qmcore::logError("Missing Style identifier in dictionary: " + stepDictionary.description());
        return nullptr;
    }
    auto style = onboardingStepStyleFromIdentifier(*styleIdentifier);
    if (!style) {
        qmcore::logWarning("Unknown Step Style Identifier '" + *styleIdentifier + "' detected; defaulting to Style '" +
                           std::string(onboardingStepStyleIdentifier(QMUIVCOnboardingStepStyle::text)) + "'.");
        style = QMUIVCOnboardingStepStyle::text;
    }
    std::shared_ptr<QMUIVCOnboardingStep> step;
    // Every style needs a case here, since step would otherwise still be null when loadFrom is
    // called on it below.
    switch (*style) {
        case QMUIVCOnboardingStepStyle::text:
            step.reset(new QMUIVCOnboardingTextStep());
            break;
        case QMUIVCOnboardingStepStyle::textImage:
            step.reset(new QMUIVCOnboardingTextImageStep());
            break;
        case QMUIVCOnboardingStepStyle::titleTextImage:
            step.reset(new QMUIVCOnboardingTitleTextImageStep());
            break;
        case QMUIVCOnboardingStepStyle::iconTextRows:
            step.reset(new QMUIVCOnboardingIconTextRowsStep());
            break;
    }
    // The step reads its own fields; if it reports failure, the object is discarded and the caller
    // leaves it out.
    if (!step->loadFrom(*dictionary)) return nullptr;
    return step;
}

std::shared_ptr<QMUIVCOnboardingStep> QMUIVCOnboardingSequence::nextStep() {
    // With two steps, the calls return index 0, then 1, then null, and the position stays at 2
    // however often it is asked again.
    if (nextStepIndex_ < 0 || nextStepIndex_ >= static_cast<long>(steps_.size())) return nullptr;
    return steps_[static_cast<std::size_t>(nextStepIndex_++)];
}

}  // namespace qmuiviewcontrollers
