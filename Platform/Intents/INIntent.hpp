#pragma once
// Intents, their donation and the user activity that brings a shortcut back.
// Nothing on this machine offers shortcuts: donations are recorded, in order,
// and a driver turns a donated interaction into the user activity the system
// would hand to the application when the user runs the shortcut.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/Value.hpp"

namespace intents {

inline constexpr std::string_view INIntentErrorDomain = "IntentsErrorDomain";
/// The code of a donation that failed.
inline constexpr long INIntentErrorDonatingInteraction = 1901;

/// The base of the application's custom intents; a subclass names its type.
class INIntent {
public:
    virtual ~INIntent() = default;
    /// The type name, which is also the activity type of its shortcut.
    virtual std::string intentClassName() const = 0;

    const std::optional<std::string>& suggestedInvocationPhrase() const { return suggestedInvocationPhrase_; }
    void setSuggestedInvocationPhrase(std::optional<std::string> phrase) { suggestedInvocationPhrase_ = std::move(phrase); }

    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }

private:
    std::optional<std::string> suggestedInvocationPhrase_;
    std::optional<std::string> identifier_;
};

class INIntentResponse {
public:
    virtual ~INIntentResponse() = default;
};

class INInteraction : public std::enable_shared_from_this<INInteraction> {
public:
    using DonationCompletion = foundation::UniqueFunction<void(foundation::ErrorPtr error)>;

    static std::shared_ptr<INInteraction> create(std::shared_ptr<INIntent> intent,
                                                 std::shared_ptr<INIntentResponse> response);

    const std::shared_ptr<INIntent>& intent() const { return intent_; }
    const std::shared_ptr<INIntentResponse>& intentResponse() const { return response_; }
    const std::string& identifier() const { return identifier_; }

    /// Donates the interaction; the completion (optional) runs on a background
    /// queue with no error, or with the error of a failed donation.
    void donate(DonationCompletion completion = nullptr);

private:
    INInteraction(std::shared_ptr<INIntent> intent, std::shared_ptr<INIntentResponse> response);
    std::shared_ptr<INIntent> intent_;
    std::shared_ptr<INIntentResponse> response_;
    std::string identifier_;
};

// The activity lives in Foundation, where the application delegate reaches it too.
using foundation::NSUserActivity;
using foundation::NSUserActivityTypeBrowsingWeb;

/// The system side of shortcuts: the donations so far, and what running one gives.
class INShortcutDriver {
public:
    static INShortcutDriver& shared();

    /// The donated interactions, oldest first (failed donations are not kept).
    std::vector<std::shared_ptr<INInteraction>> donatedInteractions() const;
    /// Donations fail with INIntentErrorDonatingInteraction while set.
    void setDonationsFail(bool fail);
    /// The activity the application receives when the user runs the shortcut of a
    /// donated interaction: its type is the intent's type name.
    static std::shared_ptr<NSUserActivity> activityForShortcut(const std::shared_ptr<INInteraction>& interaction);
    /// The activity of a universal link that opened the application.
    static std::shared_ptr<NSUserActivity> activityForWebLink(const foundation::URL& url);

    INShortcutDriver(const INShortcutDriver&) = delete;
    INShortcutDriver& operator=(const INShortcutDriver&) = delete;

private:
    friend class INInteraction;
    INShortcutDriver() = default;
    foundation::ErrorPtr donate(const std::shared_ptr<INInteraction>& interaction);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<INInteraction>> donated_;
    bool fail_ = false;
};

}  // namespace intents
