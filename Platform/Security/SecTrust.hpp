#pragma once
// Evaluating a server's certificate chain. URL loading checks every TLS peer
// and its host name itself (the default SSL policy) and hands the result on in
// a trust object (Foundation's ServerTrust), so evaluating one only reads that
// outcome.

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/ServerTrust.hpp"

namespace security {

inline constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline constexpr long errSecNotTrusted = -67843;

using SecTrust = foundation::ServerTrust;
using SecTrustRef = foundation::ServerTrustRef;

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
