#include "Platform/Intents/INIntent.hpp"

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/UUID.hpp"

namespace intents {

INInteraction::INInteraction(std::shared_ptr<INIntent> intent, std::shared_ptr<INIntentResponse> response)
    : intent_(std::move(intent)), response_(std::move(response)), identifier_(foundation::UUID().uuidString()) {}

std::shared_ptr<INInteraction> INInteraction::create(std::shared_ptr<INIntent> intent,
                                                     std::shared_ptr<INIntentResponse> response) {
    if (!intent) foundation::fatalError("INInteraction needs an intent");
    return std::shared_ptr<INInteraction>(new INInteraction(std::move(intent), std::move(response)));
}

void INInteraction::donate(DonationCompletion completion) {
    auto error = INShortcutDriver::shared().donate(shared_from_this());
    if (!completion) return;
    foundation::DispatchQueue::global()->async(
        [completion = std::move(completion), error]() mutable { completion(error); });
}

INShortcutDriver& INShortcutDriver::shared() {
    static auto* driver = new INShortcutDriver();  // never destroyed
    return *driver;
}

foundation::ErrorPtr INShortcutDriver::donate(const std::shared_ptr<INInteraction>& interaction) {
    std::lock_guard lock(mutex_);
    if (fail_ || interaction->intent()->intentClassName().empty()) {
        return foundation::NSError::withDescription(std::string(INIntentErrorDomain), INIntentErrorDonatingInteraction,
                                                    "The interaction could not be donated.");
    }
    donated_.push_back(interaction);
    return nullptr;
}

std::vector<std::shared_ptr<INInteraction>> INShortcutDriver::donatedInteractions() const {
    std::lock_guard lock(mutex_);
    return donated_;
}

void INShortcutDriver::setDonationsFail(bool fail) {
    std::lock_guard lock(mutex_);
    fail_ = fail;
}

std::shared_ptr<NSUserActivity> INShortcutDriver::activityForShortcut(const std::shared_ptr<INInteraction>& interaction) {
    auto activity = NSUserActivity::create(interaction->intent()->intentClassName());
    activity->setInteraction(interaction);
    if (auto phrase = interaction->intent()->suggestedInvocationPhrase()) activity->setTitle(*phrase);
    return activity;
}

std::shared_ptr<NSUserActivity> INShortcutDriver::activityForWebLink(const foundation::URL& url) {
    auto activity = NSUserActivity::create(std::string(NSUserActivityTypeBrowsingWeb));
    activity->setWebpageURL(url);
    return activity;
}

}  // namespace intents
