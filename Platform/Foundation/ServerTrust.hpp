#pragma once
// The outcome of evaluating a server's certificate chain. URL loading checks
// every TLS peer and its host name itself (the default SSL policy) and hands the
// result on in a trust object; Security's SecTrust is this type, so URL loading
// needs nothing of the Security library.

#include <memory>
#include <string>

#include "Platform/Foundation/Error.hpp"

namespace foundation {

class ServerTrust {
public:
    /// A chain for `host`; `failure` says why it did not pass, null when it passed.
    ServerTrust(std::string host, ErrorPtr failure) : host_(std::move(host)), failure_(std::move(failure)) {}

    const std::string& host() const { return host_; }
    bool isTrusted() const { return failure_ == nullptr; }
    const ErrorPtr& failure() const { return failure_; }

private:
    std::string host_;
    ErrorPtr failure_;
};

using ServerTrustRef = std::shared_ptr<const ServerTrust>;

}  // namespace foundation
