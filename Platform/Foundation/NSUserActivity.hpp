#pragma once
// An activity the application continues: a web link it was opened with, or a
// shortcut the user ran (the Intents stand-in attaches the interaction).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace intents {
class INInteraction;
}

namespace foundation {

/// The system's web-browsing activity type.
inline constexpr std::string_view NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

class NSUserActivity {
public:
    static std::shared_ptr<NSUserActivity> create(std::string activityType);

    const std::string& activityType() const { return activityType_; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<URL>& webpageURL() const { return webpageURL_; }
    void setWebpageURL(std::optional<URL> url) { webpageURL_ = std::move(url); }
    const Value::Dictionary& userInfo() const { return userInfo_; }
    void setUserInfo(Value::Dictionary userInfo) { userInfo_ = std::move(userInfo); }
    bool isEligibleForPrediction() const { return eligibleForPrediction_; }
    void setEligibleForPrediction(bool eligible) { eligibleForPrediction_ = eligible; }
    /// The interaction of a shortcut the user ran, else none.
    const std::shared_ptr<intents::INInteraction>& interaction() const { return interaction_; }
    void setInteraction(std::shared_ptr<intents::INInteraction> interaction) { interaction_ = std::move(interaction); }

private:
    explicit NSUserActivity(std::string activityType) : activityType_(std::move(activityType)) {}
    std::string activityType_;
    std::optional<std::string> title_;
    std::optional<URL> webpageURL_;
    Value::Dictionary userInfo_;
    bool eligibleForPrediction_ = false;
    std::shared_ptr<intents::INInteraction> interaction_;
};

}  // namespace foundation
