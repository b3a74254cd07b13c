#pragma once
// The outcome of evaluating a server's certificate chain. URL loading checks
// every TLS peer and its host name itself (the default SSL policy) and hands
// the result on in a trust object, so evaluating one only reads that outcome.
// Header-only: URL loading creates trust objects without linking this library.

#include <memory>
#include <string>

#include "Platform/Foundation/Error.hpp"

namespace security {

inline constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline constexpr long errSecNotTrusted = -67843;

class SecTrust {
public:
    /// A chain for `host`; `failure` says why it did not pass, null when it passed.
    SecTrust(std::string host, foundation::ErrorPtr failure) : host_(std::move(host)), failure_(std::move(failure)) {}

    const std::string& host() const { return host_; }
    bool isTrusted() const { return failure_ == nullptr; }
    const foundation::ErrorPtr& failure() const { return failure_; }

private:
    std::string host_;
    foundation::ErrorPtr failure_;
};

using SecTrustRef = std::shared_ptr<const SecTrust>;

/// True when the chain passed; otherwise false, with the reason in `error` when
/// given. A missing trust object never passes.
inline bool SecTrustEvaluateWithError(const SecTrustRef& trust, foundation::ErrorPtr* error) {
    if (trust && trust->isTrusted()) {
        if (error) *error = nullptr;
        return true;
    }
    if (error) {
        *error = trust
                     ? trust->failure()
                     : foundation::NSError::withDescription(NSOSStatusErrorDomain, -50, "No trust object to evaluate.");
    }
    return false;
}

}  // namespace security
