#pragma once
// Haptic feedback and system sounds have no device here: each one is
// recorded, in order, for the host and tests ("impact medium",
// "notification success", "selection", "sound 1157").

#include <string>
#include <vector>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"

namespace uikit {

enum class UIImpactFeedbackStyle : long { light, medium, heavy, soft, rigid };
enum class UINotificationFeedbackType : long { success, warning, error };

class UIFeedbackGenerator {
public:
    virtual ~UIFeedbackGenerator() = default;
    void prepare() {}
};

class UIImpactFeedbackGenerator : public UIFeedbackGenerator {
public:
    explicit UIImpactFeedbackGenerator(UIImpactFeedbackStyle style = UIImpactFeedbackStyle::medium) : style_(style) {}
    void impactOccurred();
    void impactOccurredWithIntensity(CGFloat intensity);

private:
    UIImpactFeedbackStyle style_;
};

class UINotificationFeedbackGenerator : public UIFeedbackGenerator {
public:
    void notificationOccurred(UINotificationFeedbackType type);
};

class UISelectionFeedbackGenerator : public UIFeedbackGenerator {
public:
    void selectionChanged();
};

using SystemSoundID = unsigned;
/// Plays a system sound: recorded as "sound <id>".
void AudioServicesPlaySystemSound(SystemSoundID sound);

/// Everything recorded so far, in order.
std::vector<std::string> recordedFeedback();

}  // namespace uikit
