#include "Platform/UIKit/UIFeedbackGenerator.hpp"

#include <cstdio>
#include <mutex>

namespace uikit {

namespace {

struct FeedbackLog {
    std::mutex mutex;
    std::vector<std::string> events;
};

FeedbackLog& feedbackLog() {
    static auto* log = new FeedbackLog();
    return *log;
}

void recordFeedback(std::string event) {
    auto& log = feedbackLog();
    std::lock_guard lock(log.mutex);
    log.events.push_back(std::move(event));
}

const char* impactName(UIImpactFeedbackStyle style) {
    switch (style) {
        case UIImpactFeedbackStyle::light:
            return "light";
        case UIImpactFeedbackStyle::medium:
            return "medium";
        case UIImpactFeedbackStyle::heavy:
            return "heavy";
        case UIImpactFeedbackStyle::soft:
            return "soft";
        case UIImpactFeedbackStyle::rigid:
            return "rigid";
    }
    return "medium";
}

}  // namespace

void UIImpactFeedbackGenerator::impactOccurred() { recordFeedback(std::string("impact ") + impactName(style_)); }

void UIImpactFeedbackGenerator::impactOccurredWithIntensity(CGFloat intensity) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %.2f", intensity);
    recordFeedback(std::string("impact ") + impactName(style_) + buffer);
}

void UINotificationFeedbackGenerator::notificationOccurred(UINotificationFeedbackType type) {
    recordFeedback(type == UINotificationFeedbackType::success   ? "notification success"
                   : type == UINotificationFeedbackType::warning ? "notification warning"
                                                                 : "notification error");
}

void UISelectionFeedbackGenerator::selectionChanged() { recordFeedback("selection"); }

void AudioServicesPlaySystemSound(SystemSoundID sound) { recordFeedback("sound " + std::to_string(sound)); }

std::vector<std::string> recordedFeedback() {
    auto& log = feedbackLog();
    std::lock_guard lock(log.mutex);
    return log.events;
}

}  // namespace uikit
