#pragma once
// The installation-identity service: a stable identifier of this installation
// and a short-lived authentication token for it, both kept in the sandbox
// ("<Library>/SDKs/Installation.json"), so they survive restarts and change
// only when the sandbox is wiped. Answers arrive on a background queue. The
// "installations" sink records each request, never the token itself.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Date.hpp"

namespace sdksupport {
class EventSink;
}

namespace installationidentity {

inline constexpr std::string_view InstallationsErrorDomain = "InstallationsErrorDomain";

enum class InstallationsErrorCode : long {
    /// The stored state could not be read back or written.
    storageFailure = 1,
};

struct InstallationAuthTokenResult {
    std::string authToken;
    foundation::Date expirationDate;
};

class Installations {
public:
    /// A token lives this long; an expired one is replaced on the next request.
    static constexpr foundation::TimeInterval tokenLifetime = 7 * 24 * 3600;

    static Installations& installations();

    /// The identifier: 22 characters of base64url, made on first use.
    void installationID(foundation::Completion<std::string> completion);
    /// The current token, a new one when `forcingRefresh` or when it expired.
    void authTokenForcingRefresh(bool forcingRefresh, foundation::Completion<InstallationAuthTokenResult> completion);

private:
    Installations();
    struct Stored {
        std::string identifier;
        std::optional<InstallationAuthTokenResult> token;
    };
    foundation::Result<Stored> loadLocked();
    foundation::Result<void> saveLocked(const Stored& stored);

    std::mutex mutex_;
    std::optional<Stored> cached_;
    std::shared_ptr<sdksupport::EventSink> sink_;
};

}  // namespace installationidentity
