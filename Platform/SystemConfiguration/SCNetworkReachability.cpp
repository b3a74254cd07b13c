/*
 * Answers reachability flags from one process-wide source and reports changes to scheduled
 * targets. Replacing the source re-reads the flags of each scheduled target, compares them with
 * those last reported and queues the callback on the target's run loop. State is split between a
 * network-wide mutex, for the source and the list of targets, and one mutex per target, for its
 * registration. The two are never held together, and neither is held while a source or callback
 * runs, so both may call back into these functions.
 */
#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <vector>

namespace systemconfiguration {

// The mutex guards the other fields. The object and the run loop are held weakly, so a
// registration keeps neither alive.
struct SCNetworkReachability::Registration {
    std::mutex mutex;
    SCNetworkReachabilityCallBack callback = nullptr;
    std::weak_ptr<void> info;
    std::weak_ptr<foundation::RunLoop::Impl> runLoop;
    bool scheduled = false;
    // What the target reported last, so an unchanged source tells it nothing.
    std::optional<SCNetworkReachabilityFlags> lastFlags;
};

namespace {

// The source is shared so that a caller can copy the pointer under the lock and run it afterwards.
// Targets are weak, so being scheduled does not extend their life.
struct Network {
    std::mutex mutex;
    std::shared_ptr<const SCNetworkReachabilityFlagsSource> source;
    std::vector<std::weak_ptr<SCNetworkReachability>> scheduled;
};

Network& network() {
    // Never destroyed, so it stays usable for threads still running at exit.
    static auto* instance = new Network();
    return *instance;
}

std::optional<SCNetworkReachabilityFlags> currentFlags(const SCNetworkReachability& target) {
    // This copy keeps the function alive during the call even if another thread replaces the
    // source meanwhile.
    std::shared_ptr<const SCNetworkReachabilityFlagsSource> source;
    {
        std::lock_guard lock(network().mutex);
        source = network().source;
    }
    if (!source || !*source) return kSCNetworkReachabilityFlagsReachable;
    return (*source)(target);
}

// Performs the target's callback with `flags` on its run loop, unless the
// target, its callback or its object is gone by then.
void tell(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags flags) {
    auto& registration = target->registration();
    std::shared_ptr<foundation::RunLoop::Impl> loop;
    {
        std::lock_guard lock(registration.mutex);
        if (!registration.scheduled) return;
        loop = registration.runLoop.lock();
    }
    if (!loop) return;
    // A queued block must not keep the target alive, hence the weak reference.
    std::weak_ptr<SCNetworkReachability> weak = target;
    foundation::detail::runLoopPerform(loop, [weak, flags] {
        auto strong = weak.lock();
        if (!strong) return;
        SCNetworkReachabilityCallBack callback = nullptr;
        std::shared_ptr<void> info;
        {
            auto& registration = strong->registration();
            std::lock_guard lock(registration.mutex);
            // Checked a second time because the target may have been unscheduled between queueing
            // and running.
            if (!registration.scheduled) return;
            callback = registration.callback;
            info = registration.info.lock();
        }
        // Runs after the lock is released, so the callback may unschedule its own target. The
        // strong reference keeps the object alive until it returns.
        if (callback && info) callback(strong, flags, info);
    });
}

}  // namespace

SCNetworkReachability::SCNetworkReachability(Kind kind, std::string hostName, std::uint32_t address)
    : kind_(kind), hostName_(std::move(hostName)), address_(address), registration_(std::make_unique<Registration>()) {}

SCNetworkReachability::~SCNetworkReachability() = default;

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(std::string_view nodename) {
    if (nodename.empty()) return nullptr;
    return std::make_shared<SCNetworkReachability>(SCNetworkReachability::Kind::hostName, std::string(nodename), 0);
}

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(const sockaddr_in& address) {
    if (address.sin_family != AF_INET) return nullptr;
    return std::make_shared<SCNetworkReachability>(SCNetworkReachability::Kind::address, std::string(),
                                                   ntohl(address.sin_addr.s_addr));
}

bool SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags& flags) {
    flags = 0;
    if (!target) return false;
    auto now = currentFlags(*target);
    if (!now) return false;
    flags = *now;
    return true;
}

bool SCNetworkReachabilitySetCallback(const SCNetworkReachabilityRef& target, SCNetworkReachabilityCallBack callback,
                                      const SCNetworkReachabilityContext* context) {
    if (!target) return false;
    auto& registration = target->registration();
    std::lock_guard lock(registration.mutex);
    registration.callback = callback;
    registration.info = callback && context ? context->info : std::weak_ptr<void>();
    return true;
}

bool SCNetworkReachabilityScheduleWithRunLoop(const SCNetworkReachabilityRef& target, foundation::RunLoop& runLoop,
                                              std::string_view mode) {
    if (!target || mode != kCFRunLoopDefaultMode) return false;
    // Read before the lock is taken, since a source may use the target. The result becomes the
    // baseline, so scheduling alone triggers no callback.
    auto flags = currentFlags(*target);
    {
        auto& registration = target->registration();
        std::lock_guard lock(registration.mutex);
        if (registration.scheduled) return false;
        registration.scheduled = true;
        registration.runLoop = runLoop.impl();
        registration.lastFlags = flags;
    }
    std::lock_guard lock(network().mutex);
    auto& scheduled = network().scheduled;
    // Clears out targets destroyed while still scheduled, which would otherwise pile up in the
    // list.
    std::erase_if(scheduled, [](const auto& weak) { return weak.expired(); });
    scheduled.push_back(target);
    return true;
}

bool SCNetworkReachabilityUnscheduleFromRunLoop(const SCNetworkReachabilityRef& target, foundation::RunLoop& runLoop,
                                                std::string_view mode) {
    if (!target || mode != kCFRunLoopDefaultMode) return false;
    {
        auto& registration = target->registration();
        std::lock_guard lock(registration.mutex);
        // A target scheduled on another run loop is left as it is.
        if (!registration.scheduled || registration.runLoop.lock() != runLoop.impl()) return false;
        registration.scheduled = false;
        registration.runLoop.reset();
        registration.lastFlags.reset();
    }
    std::lock_guard lock(network().mutex);
    std::erase_if(network().scheduled, [&](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong == target;
    });
    return true;
}

void SCNetworkReachabilitySetFlagsSource(SCNetworkReachabilityFlagsSource source) {
    // Strong references gathered under the lock keep the targets alive for the second loop, which
    // must run unlocked because currentFlags takes the same mutex.
    std::vector<SCNetworkReachabilityRef> targets;
    {
        std::lock_guard lock(network().mutex);
        network().source =
            source ? std::make_shared<const SCNetworkReachabilityFlagsSource>(std::move(source)) : nullptr;
        for (const auto& weak : network().scheduled) {
            if (auto strong = weak.lock()) targets.push_back(std::move(strong));
        }
    }
    for (const auto& target : targets) {
        auto flags = currentFlags(*target);
        {
            auto& registration = target->registration();
            std::lock_guard lock(registration.mutex);
            // Unreadable flags differ from flags of 0. Going from reachable to unreadable passes 0
            // to the callback, and a later change to a readable 0 passes 0 again.
            if (!registration.scheduled || registration.lastFlags == flags) continue;
            registration.lastFlags = flags;
        }
        // Flags that cannot be read reach the callback as none set.
        tell(target, flags.value_or(0));
    }
}

// Passing none installs a source that fails, so SCNetworkReachabilityGetFlags returns false; it
// does not restore the default as a null source does.
void SCNetworkReachabilitySetFlags(std::optional<SCNetworkReachabilityFlags> flags) {
    SCNetworkReachabilitySetFlagsSource(
        [flags](const SCNetworkReachability&) -> std::optional<SCNetworkReachabilityFlags> { return flags; });
}

}  // namespace systemconfiguration
