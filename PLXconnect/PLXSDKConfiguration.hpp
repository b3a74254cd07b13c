#pragma once
// The SDK's identities and its service switch. The instance id identifies the
// installation and is kept in the standard user defaults; the session id is
// new in every process; "STAGING" picks the staging service.

#include <memory>
#include <string>

namespace plxconnect {

class PLXSDKConfiguration {
public:
    /// Made on first use together with the session id (and then the location manager).
    static const std::shared_ptr<PLXSDKConfiguration>& shared();

    /// A lower-case UUID text made once per process.
    const std::string& sessionId() const { return sessionId_; }
    std::string getSessionId() const { return sessionId_; }

    /// The stored upper-case UUID text, made and stored on first use; the empty
    /// text when the defaults cannot keep it.
    std::string instanceId() const;

    /// "STAGING" in the standard user defaults, read at every access.
    bool isStaging() const;
    void setIsStaging(bool staging);

private:
    PLXSDKConfiguration();
    std::string sessionId_;
};

}  // namespace plxconnect
