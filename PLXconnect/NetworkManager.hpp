#pragma once
// Between the SDK's callers and the transport: the initial request is always
// sent; location uploads and keyword requests wait for the first answer to an
// initial request (an error answer counts) and stop under the manual opt-out.
// Each answer is announced on the default notification centre before the
// caller's completion runs; keyword answers also reach the log and the delegate.

#include <memory>
#include <string_view>

#include "PLXconnect/Networking.hpp"
#include "PLXconnect/PLXSDKManager.hpp"
#include "PLXconnect/RequestModel.hpp"

namespace plxconnect {

class NetworkManagerProtocol {
public:
    virtual ~NetworkManagerProtocol() = default;
    virtual bool initialRequestCompleted() const = 0;
    virtual void setInitialRequestCompleted(bool completed) = 0;
    virtual std::shared_ptr<PLXKeywordsUpdateDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<PLXKeywordsUpdateDelegate> delegate) = 0;

    virtual void sendInitRequest(const RequestModel& request, RequestCompletion completion) = 0;
    /// Refused (the completion is never called) under the manual opt-out, with the
    /// log entry "GPS Failed", and before the initial request was answered.
    virtual void sendGPSRequest(bool isRetrying, const RequestModel& request, RequestCompletion completion) = 0;
    /// Skipped without a trace in the same two states.
    virtual void sendKeywordsRequest(const RequestModel& request, RequestCompletion completion) = 0;
};

class NetworkManager final : public NetworkManagerProtocol, public std::enable_shared_from_this<NetworkManager> {
public:
    static constexpr std::string_view didSendInitRequestNotification = "didSendInitRequest";
    static constexpr std::string_view didSendGPSRequestNotification = "didSendGPSRequest";
    static constexpr std::string_view didSendKeywordsRequestNotification = "didSendKeywordsRequest";

    static const std::shared_ptr<NetworkManager>& shared();

    bool initialRequestCompleted() const override { return initialRequestCompleted_; }
    void setInitialRequestCompleted(bool completed) override { initialRequestCompleted_ = completed; }
    std::shared_ptr<PLXKeywordsUpdateDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PLXKeywordsUpdateDelegate> delegate) override { delegate_ = std::move(delegate); }

    void sendInitRequest(const RequestModel& request, RequestCompletion completion) override;
    void sendGPSRequest(bool isRetrying, const RequestModel& request, RequestCompletion completion) override;
    void sendKeywordsRequest(const RequestModel& request, RequestCompletion completion) override;

private:
    NetworkManager() = default;
    /// The method is manual and the stored flag is set.
    static bool manualOptoutIsOn();

    bool initialRequestCompleted_ = false;
    std::weak_ptr<PLXKeywordsUpdateDelegate> delegate_;
};

}  // namespace plxconnect
