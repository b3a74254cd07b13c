#pragma once
// The partner SDK's front door. The application sets it up once while it
// launches, with the partner token, a language code and the opt-out method;
// setup registers the application instance with the partner's event service
// and, once that answers without error, posts "DidInitialize", which starts
// location scanning. Returning to the foreground posts "DidInitialize" again.
//
// Everything here runs on the main thread; there are no locks. The token is
// never written to the in-SDK log.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/OperationQueue.hpp"

namespace plxconnect {

enum class OptoutMethod : std::int64_t {
    /// What the application passes: nothing is blocked.
    system = 0,
    /// The stored manual flag stops location uploads and keyword requests.
    manual = 1,
};

constexpr std::int64_t rawValue(OptoutMethod method) { return static_cast<std::int64_t>(method); }
/// None for any other number.
std::optional<OptoutMethod> optoutMethodFromRawValue(std::int64_t raw);

/// Told of the keywords of every keywords answer (empty when it carried none).
class PLXKeywordsUpdateDelegate {
public:
    virtual ~PLXKeywordsUpdateDelegate() = default;
    virtual void didUpdateKeywords(const std::vector<std::string>& keywords) = 0;
};

class PLXSDKManager : public std::enable_shared_from_this<PLXSDKManager> {
public:
    /// Posted without sender after an initial request answered without error, and on every return to the foreground.
    static constexpr std::string_view didInitializeNotification = "DidInitialize";

    /// Made on first use (registering the lifecycle hooks) and never released.
    static const std::shared_ptr<PLXSDKManager>& shared();
    ~PLXSDKManager();
    PLXSDKManager(const PLXSDKManager&) = delete;
    PLXSDKManager& operator=(const PLXSDKManager&) = delete;

    /// Stores the settings (clearing custom coordinates and the manual opt-out
    /// flag) and sends the initial request. Every call does all of it again.
    void setup(std::string token, std::optional<std::string> langCode, std::optional<OptoutMethod> optout);

    std::shared_ptr<PLXKeywordsUpdateDelegate> delegate() const { return delegate_.lock(); }
    /// Held weakly; the network manager gets the same delegate.
    void setDelegate(std::weak_ptr<PLXKeywordsUpdateDelegate> delegate);

    /// A position to upload instead of the device's, when both are present; sends nothing.
    void setCoordinates(std::optional<double> lat, std::optional<double> long_);
    const std::optional<double>& customLat() const { return customLat_; }
    const std::optional<double>& customLong() const { return customLong_; }

    std::optional<std::string> getAPIToken() const { return apiToken_; }
    std::optional<std::string> getLangCode() const { return langCode_; }
    std::optional<OptoutMethod> getOptout() const { return optout_; }
    /// The stored manual flag, whatever the method.
    bool getManualOptout() const;
    /// The method is `manual` and the stored flag is set.
    bool isManualOptoutEnabled() const;
    void setManualOptout(bool value);

    /// The lifecycle hooks, run by the notification centre.
    void willEnterForeground();
    void didEnterBackground();

    /// An operation queue on the main queue; the SDK puts no work on it.
    const std::shared_ptr<foundation::OperationQueue>& queue() const { return queue_; }

private:
    PLXSDKManager();

    std::weak_ptr<PLXKeywordsUpdateDelegate> delegate_;
    std::optional<double> customLat_;
    std::optional<double> customLong_;
    std::optional<std::string> apiToken_;
    std::optional<std::string> langCode_;
    std::optional<OptoutMethod> optout_;
    std::shared_ptr<foundation::OperationQueue> queue_;
};

}  // namespace plxconnect
