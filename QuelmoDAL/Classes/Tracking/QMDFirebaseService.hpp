#pragma once
// The slot through which the data layer reaches the application's remote
// configuration (typed feature flags and values). The application installs its
// implementation while it finishes launching.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quelmodal {

class QMDFirebaseServiceInterface {
public:
    virtual ~QMDFirebaseServiceInterface() = default;

    virtual std::uint64_t remoteConfigIntegerValue(const std::string& key) = 0;
    virtual bool remoteConfigBoolValue(const std::string& key) = 0;
    virtual bool newStartScreenEnabled() const = 0;
    /// A JSON list of start-screen spotlight items.
    virtual std::optional<std::string> HomefeedSpotlightItems() const = 0;
    virtual bool createAdsURLEnabled() const = 0;
    virtual bool syncAlertsEnabled() const = 0;
    virtual bool sneakyAlertsEnabled() const = 0;
    virtual std::optional<std::string> companyName() const = 0;
    /// A JSON notice.
    virtual std::optional<std::string> privacyPolicyUpdateNotice() const = 0;
    virtual bool sellerLeadEnabled() const = 0;
    virtual bool financialAdvisoryEnabled() const = 0;
};

/// The holder of the remote-configuration slot. Its own operations are placeholders that no
/// caller uses: calling one is a programming error and stops the program.
class QMDFirebaseService : public QMDFirebaseServiceInterface {
public:
    QMDFirebaseService() = default;

    /// The installed implementation, or null until the application installs one. Any thread.
    static std::shared_ptr<QMDFirebaseServiceInterface> shared();
    /// Installs `implementation` (null empties the slot), releasing the previous one.
    static void setShared(std::shared_ptr<QMDFirebaseServiceInterface> implementation);

    std::uint64_t remoteConfigIntegerValue(const std::string& key) override;
    bool remoteConfigBoolValue(const std::string& key) override;
    bool newStartScreenEnabled() const override;
    std::optional<std::string> HomefeedSpotlightItems() const override;
    bool createAdsURLEnabled() const override;
    bool syncAlertsEnabled() const override;
    bool sneakyAlertsEnabled() const override;
    std::optional<std::string> companyName() const override;
    std::optional<std::string> privacyPolicyUpdateNotice() const override;
    bool sellerLeadEnabled() const override;
    bool financialAdvisoryEnabled() const override;
};

}  // namespace quelmodal
