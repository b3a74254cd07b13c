#pragma once
// Whether a target (the default route, the link-local network, a host or an
// address) can be reached now, read afresh from the platform's reachability
// service on every call, and a notifier that posts
// "QMCNReachabilityChangedNotification" on the main thread when it changes.

#include <netinet/in.h>

#include <memory>
#include <string_view>

#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"
#include "QMCore/Classes/QMCConstants.hpp"

namespace qmcore {

enum class QMCNNetworkStatus : long { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

constexpr long rawValue(QMCNNetworkStatus status) { return static_cast<long>(status); }

class QMCNReachability : public std::enable_shared_from_this<QMCNReachability> {
public:
    /// None when the platform cannot make a target of the name.
    static std::shared_ptr<QMCNReachability> reachabilityWithHostName(std::string_view hostName);
    /// None when the platform cannot make a target of the address.
    static std::shared_ptr<QMCNReachability> reachabilityWithAddress(const sockaddr_in& hostAddress);
    /// The default route (0.0.0.0), created once and kept for the process.
    static const std::shared_ptr<QMCNReachability>& reachabilityForInternetConnection();
    /// The link-local network (169.254.0.0), created once and kept for the process.
    static const std::shared_ptr<QMCNReachability>& reachabilityForLocalWiFi();

    /// Stops the notifier.
    ~QMCNReachability();
    QMCNReachability(const QMCNReachability&) = delete;
    QMCNReachability& operator=(const QMCNReachability&) = delete;

    bool localWiFiRef() const { return localWiFiRef_; }
    const systemconfiguration::SCNetworkReachabilityRef& reachabilityRef() const { return reachabilityRef_; }

    /// Posts the change notification whenever the target's flags change; calls arrive on the
    /// current thread's run loop. False when the callback cannot be registered or scheduled.
    bool startNotifier();
    /// Must run on the thread that started the notifier.
    void stopNotifier();

    /// NotReachable when the flags cannot be read.
    QMCNNetworkStatus currentReachabilityStatus() const;
    /// False when the flags cannot be read.
    bool connectionRequired() const;
    bool connectionAvailable() const { return currentReachabilityStatus() != QMCNNetworkStatus::NotReachable; }

    /// Posts the change notification, with this object as sender and no user info, on the
    /// default centre from the main queue, after the call has returned.
    void postReachabilityChangedNotification();

    /// The status of the default route, an address or a host.
    static QMCNNetworkStatus networkStatusForFlags(systemconfiguration::SCNetworkReachabilityFlags flags);
    /// The status of the link-local network: reachable and direct, or not.
    static QMCNNetworkStatus localWiFiStatusForFlags(systemconfiguration::SCNetworkReachabilityFlags flags);

private:
    QMCNReachability(systemconfiguration::SCNetworkReachabilityRef reachabilityRef, bool localWiFiRef);
    static std::shared_ptr<QMCNReachability> withAddress(const sockaddr_in& hostAddress, bool localWiFiRef);

    const bool localWiFiRef_;
    const systemconfiguration::SCNetworkReachabilityRef reachabilityRef_;
};

/// The platform's change callback: posts the change notification of the object in `info`.
void QMCNReachabilityCallback(const systemconfiguration::SCNetworkReachabilityRef& target,
                              systemconfiguration::SCNetworkReachabilityFlags flags, const std::shared_ptr<void>& info);

}  // namespace qmcore
