/*
 * Keeps the planned faults and parks request threads until they are released. One mutex guards the
 * faults, the list of holds and the stop flag. One condition variable serves both directions: a
 * new hold wakes those waiting for a count, and a release, reset or shutdown wakes the held
 * threads. The stop flag is never cleared, so after shutdown() every hold() returns false at once.
 */
#include "tools/listing-service/Faults.hpp"

#include <algorithm>

namespace listingservice {

void FaultInjector::add(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

std::optional<Fault> FaultInjector::take(std::string_view route, std::string_view path) {
    return take(FaultRequest{route, path, {}, {}, {}});
}

std::optional<Fault> FaultInjector::take(const FaultRequest& request) {
    std::lock_guard lock(mutex_);
    auto holds = [](const std::optional<std::string>& wanted, std::string_view text) {
        return !wanted || text.find(*wanted) != std::string_view::npos;
    };
    // The predicate changes what it scans: a matching fault with skips left uses one up, and the
    // search moves on to later faults. With skip 2 and times 1, two matching requests pass this
    // fault, the third gets it, and it is then erased.
    auto found = std::find_if(faults_.begin(), faults_.end(), [&](Fault& fault) {
        if (fault.route != request.route && fault.route != request.path) return false;
        if (!holds(fault.matchMethod, request.method) || !holds(fault.matchQuery, request.query) ||
            !holds(fault.matchBody, request.body))
            return false;
        if (fault.skip > 0) {
            --fault.skip;
            return false;
        }
        return true;
    });
    if (found == faults_.end()) return std::nullopt;
    // Copied before the count-down, since erase() destroys the element.
    Fault fault = *found;
    if (found->times && --*found->times <= 0) faults_.erase(found);
    return fault;
}

bool FaultInjector::hold(const std::string& route) {
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    // The list points to this object on the waiting thread's stack, so it must be removed under
    // the lock before returning. A time-out counts as a release and returns true.
    Hold hold{route};
    holds_.push_back(&hold);
    changed_.notify_all();
    changed_.wait_for(lock, heldFaultLimit, [&] { return hold.released || stopping_; });
    holds_.remove(&hold);
    return !stopping_;
}

std::size_t FaultInjector::release(const std::optional<std::string>& route) {
    std::size_t released = 0;
    {
        std::lock_guard lock(mutex_);
        for (auto* hold : holds_) {
            // A released hold stays listed until its own thread wakes and removes it, so it is
            // skipped here to avoid counting it twice; waitUntilHeld() leaves it out likewise.
            if (hold->released || (route && hold->route != *route)) continue;
            hold->released = true;
            ++released;
        }
    }
    changed_.notify_all();
    return released;
}

bool FaultInjector::waitUntilHeld(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    auto held = [&] {
        return static_cast<std::size_t>(
            std::count_if(holds_.begin(), holds_.end(), [](const Hold* hold) { return !hold->released; }));
    };
    return changed_.wait_for(lock, timeout, [&] { return stopping_ || held() >= count; }) && !stopping_;
}

void FaultInjector::reset() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        for (auto* hold : holds_) hold->released = true;
    }
    changed_.notify_all();
}

void FaultInjector::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

}  // namespace listingservice
