#include "QMCore/Classes/QMCNetwork/QMCNReachability/QMCNReachability.hpp"

#include <arpa/inet.h>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/RunLoop.hpp"

namespace qmcore {

namespace sc = systemconfiguration;

QMCNReachability::QMCNReachability(sc::SCNetworkReachabilityRef reachabilityRef, bool localWiFiRef)
    : localWiFiRef_(localWiFiRef), reachabilityRef_(std::move(reachabilityRef)) {}

QMCNReachability::~QMCNReachability() { stopNotifier(); }

std::shared_ptr<QMCNReachability> QMCNReachability::reachabilityWithHostName(std::string_view hostName) {
    auto target = sc::SCNetworkReachabilityCreateWithName(hostName);
    if (!target) return nullptr;
    return std::shared_ptr<QMCNReachability>(new QMCNReachability(std::move(target), false));
}

std::shared_ptr<QMCNReachability> QMCNReachability::withAddress(const sockaddr_in& hostAddress, bool localWiFiRef) {
    auto target = sc::SCNetworkReachabilityCreateWithAddress(hostAddress);
    if (!target) return nullptr;
    return std::shared_ptr<QMCNReachability>(new QMCNReachability(std::move(target), localWiFiRef));
}

std::shared_ptr<QMCNReachability> QMCNReachability::reachabilityWithAddress(const sockaddr_in& hostAddress) {
    return withAddress(hostAddress, false);
}

const std::shared_ptr<QMCNReachability>& QMCNReachability::reachabilityForInternetConnection() {
    static auto* shared = [] {
        sockaddr_in zeroAddress{};
        zeroAddress.sin_family = AF_INET;
        return new std::shared_ptr<QMCNReachability>(withAddress(zeroAddress, false));
    }();
    return *shared;
}

const std::shared_ptr<QMCNReachability>& QMCNReachability::reachabilityForLocalWiFi() {
    static auto* shared = [] {
        sockaddr_in linkLocal{};
        linkLocal.sin_family = AF_INET;
        linkLocal.sin_addr.s_addr = htonl(0xA9FE0000u);  // 169.254.0.0
        return new std::shared_ptr<QMCNReachability>(withAddress(linkLocal, true));
    }();
    return *shared;
}

bool QMCNReachability::startNotifier() {
    // The target holds the object weakly: a notifier never keeps its object alive.
    sc::SCNetworkReachabilityContext context{weak_from_this()};
    if (!sc::SCNetworkReachabilitySetCallback(reachabilityRef_, QMCNReachabilityCallback, &context)) return false;
    return sc::SCNetworkReachabilityScheduleWithRunLoop(reachabilityRef_, foundation::RunLoop::current(),
                                                        sc::kCFRunLoopDefaultMode);
}

void QMCNReachability::stopNotifier() {
    if (!reachabilityRef_) return;
    sc::SCNetworkReachabilityUnscheduleFromRunLoop(reachabilityRef_, foundation::RunLoop::current(),
                                                   sc::kCFRunLoopDefaultMode);
}

QMCNNetworkStatus QMCNReachability::networkStatusForFlags(sc::SCNetworkReachabilityFlags flags) {
    if ((flags & sc::kSCNetworkReachabilityFlagsReachable) == 0) return QMCNNetworkStatus::NotReachable;
    auto status = (flags & sc::kSCNetworkReachabilityFlagsConnectionRequired) == 0 ? QMCNNetworkStatus::ReachableViaWiFi
                                                                                   : QMCNNetworkStatus::NotReachable;
    // A connection that comes up by itself, with no user to ask, counts as there.
    if ((flags & (sc::kSCNetworkReachabilityFlagsConnectionOnDemand |
                  sc::kSCNetworkReachabilityFlagsConnectionOnTraffic)) != 0 &&
        (flags & sc::kSCNetworkReachabilityFlagsInterventionRequired) == 0) {
        status = QMCNNetworkStatus::ReachableViaWiFi;
    }
    if ((flags & sc::kSCNetworkReachabilityFlagsIsWWAN) != 0) status = QMCNNetworkStatus::ReachableViaWWAN;
    return status;
}

QMCNNetworkStatus QMCNReachability::localWiFiStatusForFlags(sc::SCNetworkReachabilityFlags flags) {
    constexpr auto required = sc::kSCNetworkReachabilityFlagsReachable | sc::kSCNetworkReachabilityFlagsIsDirect;
    return (flags & required) == required ? QMCNNetworkStatus::ReachableViaWiFi : QMCNNetworkStatus::NotReachable;
}

QMCNNetworkStatus QMCNReachability::currentReachabilityStatus() const {
    sc::SCNetworkReachabilityFlags flags = 0;
    if (!sc::SCNetworkReachabilityGetFlags(reachabilityRef_, flags)) return QMCNNetworkStatus::NotReachable;
    return localWiFiRef_ ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}

bool QMCNReachability::connectionRequired() const {
    sc::SCNetworkReachabilityFlags flags = 0;
    if (!sc::SCNetworkReachabilityGetFlags(reachabilityRef_, flags)) return false;
    return (flags & sc::kSCNetworkReachabilityFlagsConnectionRequired) != 0;
}

void QMCNReachability::postReachabilityChangedNotification() {
    auto self = shared_from_this();
    foundation::DispatchQueue::main()->async([self] {
        foundation::NotificationCenter::defaultCenter()->post(std::string(QMCNReachabilityChangedNotification), self);
    });
}

void QMCNReachabilityCallback(const sc::SCNetworkReachabilityRef&, sc::SCNetworkReachabilityFlags,
                              const std::shared_ptr<void>& info) {
    if (!info) return;
    std::static_pointer_cast<QMCNReachability>(info)->postReachabilityChangedNotification();
}

}  // namespace qmcore
