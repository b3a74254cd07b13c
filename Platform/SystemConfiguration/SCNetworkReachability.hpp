#pragma once
// Network reachability of a target (a host name or an IPv4 address). This
// machine has no reachability service, so the flags of every target come from
// one settable source: by default it reports each target reachable and nothing
// else. Targets scheduled on a run loop hear of changes through their callback,
// which is performed on that run loop whenever the source changes and a
// target's flags differ from what it last reported.

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/RunLoop.hpp"

namespace systemconfiguration {

using SCNetworkReachabilityFlags = std::uint32_t;

inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsTransientConnection = 1u << 0;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsReachable = 1u << 1;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsInterventionRequired = 1u << 4;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionOnDemand = 1u << 5;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsIsLocalAddress = 1u << 16;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsIsDirect = 1u << 17;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsIsWWAN = 1u << 18;

/// The run-loop mode targets are scheduled in; the only mode there is.
inline constexpr std::string_view kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode";

class SCNetworkReachability;
using SCNetworkReachabilityRef = std::shared_ptr<SCNetworkReachability>;

/// What a callback gets back. The target does not keep `info` alive: a
/// callback whose object is gone is not called.
struct SCNetworkReachabilityContext {
    std::weak_ptr<void> info;
};

using SCNetworkReachabilityCallBack = void (*)(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags flags,
                                               const std::shared_ptr<void>& info);

class SCNetworkReachability {
public:
    enum class Kind { hostName, address };

    Kind kind() const { return kind_; }
    /// The host name of a name target; empty for an address target.
    const std::string& hostName() const { return hostName_; }
    /// The IPv4 address of an address target, in host byte order; 0 for a name target.
    std::uint32_t address() const { return address_; }

    SCNetworkReachability(Kind kind, std::string hostName, std::uint32_t address);
    ~SCNetworkReachability();
    SCNetworkReachability(const SCNetworkReachability&) = delete;
    SCNetworkReachability& operator=(const SCNetworkReachability&) = delete;

    /// Callback, context and scheduling; defined by the implementation.
    struct Registration;
    Registration& registration() const { return *registration_; }

private:
    const Kind kind_;
    const std::string hostName_;
    const std::uint32_t address_;
    std::unique_ptr<Registration> registration_;
};

/// A target for a host name; none for an empty name.
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(std::string_view nodename);
/// A target for an IPv4 address; none unless the family is AF_INET.
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(const sockaddr_in& address);

/// The target's flags now; false when they cannot be read (`flags` is then 0).
bool SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags& flags);
/// Sets the change callback; a null callback removes it. False without a target.
bool SCNetworkReachabilitySetCallback(const SCNetworkReachabilityRef& target, SCNetworkReachabilityCallBack callback,
                                      const SCNetworkReachabilityContext* context);
/// Callbacks are performed on `runLoop` from now on. False without a target, for an unknown mode, or when
/// the target is scheduled already.
bool SCNetworkReachabilityScheduleWithRunLoop(const SCNetworkReachabilityRef& target, foundation::RunLoop& runLoop,
                                              std::string_view mode);
/// False when the target is not scheduled on `runLoop` in `mode`.
bool SCNetworkReachabilityUnscheduleFromRunLoop(const SCNetworkReachabilityRef& target, foundation::RunLoop& runLoop,
                                                std::string_view mode);

/// Answers the flags of a target, or none when they cannot be read. Called on any thread, without locks held.
using SCNetworkReachabilityFlagsSource =
    std::function<std::optional<SCNetworkReachabilityFlags>(const SCNetworkReachability& target)>;

/// Replaces the source of every target's flags (null restores the default: reachable) and tells the
/// scheduled targets whose flags changed.
void SCNetworkReachabilitySetFlagsSource(SCNetworkReachabilityFlagsSource source);
/// The same flags for every target (none: flags cannot be read).
void SCNetworkReachabilitySetFlags(std::optional<SCNetworkReachabilityFlags> flags);

}  // namespace systemconfiguration
