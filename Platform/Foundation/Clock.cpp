#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"

namespace foundation {

namespace {

struct ClockRegistry {
    std::mutex mutex;
    std::atomic<Clock*> clock{nullptr};
    std::atomic<bool> read{false};
    std::vector<std::shared_ptr<Clock>> installed;  // kept for the life of the process
};

ClockRegistry& clockRegistry() {
    static auto* r = new ClockRegistry();
    return *r;
}

}  // namespace

Clock& Clock::current() {
    auto& r = clockRegistry();
    if (!r.read.load(std::memory_order_relaxed)) r.read.store(true);
    if (Clock* clock = r.clock.load(std::memory_order_acquire)) return *clock;
    std::lock_guard lock(r.mutex);
    if (!r.clock.load()) {
        auto system = std::make_shared<SystemClock>();
        r.installed.push_back(system);
        r.clock.store(system.get(), std::memory_order_release);
    }
    return *r.clock.load();
}

void Clock::install(std::shared_ptr<Clock> clock) {
    if (!clock) fatalError("Clock::install with no clock");
    auto& r = clockRegistry();
    std::lock_guard lock(r.mutex);
    if (r.read.load()) fatalError("Clock::install after the clock was read: install it before anything reads the time");
    r.installed.push_back(clock);
    r.clock.store(clock.get(), std::memory_order_release);
}

Date SystemClock::now() const {
    auto since1970 = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return Date::withTimeIntervalSince1970(since1970);
}

TimeInterval SystemClock::uptime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Date Date::now() { return Clock::current().now(); }

TimeInterval Date::timeIntervalSinceNow() const { return timeIntervalSince(Date::now()); }

// ---- manual clock ----

struct ManualClock::State {
    Date start;
    std::atomic<double> uptime{0};
};

ManualClock::ManualClock(Date start) : state_(std::make_shared<State>()) { state_->start = start; }

Date ManualClock::now() const { return state_->start.addingTimeInterval(state_->uptime.load()); }

TimeInterval ManualClock::uptime() const { return state_->uptime.load(); }

namespace detail {
bool serveMainUntilIdle(TimeInterval realTimeout);
void requireMainOutsideBlock(const char* what);
}  // namespace detail

void ManualClock::advance(TimeInterval seconds) {
    detail::requireMainOutsideBlock("ManualClock::advance");
    constexpr TimeInterval kBackgroundLimit = 60;
    auto serve = [] {
        if (!detail::serveMainUntilIdle(kBackgroundLimit))
            fatalError("ManualClock::advance: queued work did not become idle within a minute");
    };
    const TimeInterval target = uptime() + std::max<TimeInterval>(0, seconds);
    serve();
    for (;;) {
        auto next = detail::nextDeadline();
        if (!next || *next > target) break;
        if (*next > state_->uptime.load()) state_->uptime.store(*next);
        detail::fireDueDeadlines(state_->uptime.load());
        serve();
    }
    state_->uptime.store(target);
    serve();
}

bool ManualClock::runUntil(const std::function<bool()>& predicate, TimeInterval realTimeout) {
    detail::requireMainOutsideBlock("ManualClock::runUntil");
    return RunLoop::main().runUntil(predicate, realTimeout);
}

// ---- deadlines ----

namespace detail {
namespace {

struct DeadlineEntry {
    UniqueFunction<void()> action;
    std::string label;
};

struct Deadlines {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::pair<TimeInterval, DeadlineId>, DeadlineEntry> byTime;
    std::unordered_map<DeadlineId, TimeInterval> timeOf;
    DeadlineId nextId = 1;
    bool threadStarted = false;
    // When the timer thread looks at the deadlines next without being woken:
    // at once while it runs, at the time it sleeps until, never while it waits
    // for a first deadline.
    TimeInterval nextLook = -std::numeric_limits<TimeInterval>::infinity();
};

Deadlines& deadlines() {
    static auto* d = new Deadlines();
    return *d;
}

// Fires deadlines in real time for a clock that runs by itself.
void timerThread() {
    Thread::setCurrentName("quelmo.timers");
    auto& d = deadlines();
    Clock& clock = Clock::current();
    std::unique_lock lock(d.mutex);
    for (;;) {
        if (d.byTime.empty()) {
            d.nextLook = std::numeric_limits<TimeInterval>::infinity();
            d.changed.wait(lock);
            d.nextLook = -std::numeric_limits<TimeInterval>::infinity();
            continue;
        }
        auto first = d.byTime.begin();
        TimeInterval wait = first->first.first - clock.uptime();
        if (wait > 0) {
            d.nextLook = first->first.first;
            d.changed.wait_for(lock, std::chrono::duration<double>(wait));
            d.nextLook = -std::numeric_limits<TimeInterval>::infinity();
            continue;
        }
        DeadlineEntry entry = std::move(first->second);
        d.timeOf.erase(first->first.second);
        d.byTime.erase(first);
        lock.unlock();
        entry.action();
        entry = {};
        lock.lock();
    }
}

}  // namespace

DeadlineId scheduleDeadline(TimeInterval deadline, UniqueFunction<void()> action, std::string label) {
    Clock& clock = Clock::current();
    auto& d = deadlines();
    DeadlineId id;
    bool dueOnManualClock = false;
    bool wake = false;
    {
        std::lock_guard lock(d.mutex);
        id = d.nextId++;
        d.byTime.emplace(std::make_pair(deadline, id), DeadlineEntry{std::move(action), std::move(label)});
        d.timeOf.emplace(id, deadline);
        wake = deadline < d.nextLook;
        if (!clock.isManual()) {
            if (!d.threadStarted) {
                d.threadStarted = true;
                std::thread(timerThread).detach();
            }
        } else {
            dueOnManualClock = deadline <= clock.uptime();
        }
    }
    if (clock.isManual()) {
        if (dueOnManualClock) RunLoop::main().wakeUp();
    } else if (wake) {
        // A deadline the timer thread reaches anyway needs no wake-up (each
        // request's time-out would otherwise cost the thread a round).
        d.changed.notify_all();
    }
    return id;
}

bool cancelDeadline(DeadlineId id) {
    auto& d = deadlines();
    DeadlineEntry removed;
    {
        std::lock_guard lock(d.mutex);
        auto it = d.timeOf.find(id);
        if (it == d.timeOf.end()) return false;
        auto entry = d.byTime.find({it->second, id});
        removed = std::move(entry->second);
        d.byTime.erase(entry);
        d.timeOf.erase(it);
    }
    return true;  // the action is released here, outside the lock
}

std::optional<TimeInterval> nextDeadline() {
    auto& d = deadlines();
    std::lock_guard lock(d.mutex);
    if (d.byTime.empty()) return std::nullopt;
    return d.byTime.begin()->first.first;
}

std::size_t fireDueDeadlines(TimeInterval uptime) {
    auto& d = deadlines();
    std::size_t fired = 0;
    for (;;) {
        DeadlineEntry entry;
        {
            std::lock_guard lock(d.mutex);
            if (d.byTime.empty() || d.byTime.begin()->first.first > uptime) break;
            auto first = d.byTime.begin();
            entry = std::move(first->second);
            d.timeOf.erase(first->first.second);
            d.byTime.erase(first);
        }
        entry.action();
        ++fired;
    }
    return fired;
}

std::string pendingDeadlinesDescription() {
    auto& d = deadlines();
    std::lock_guard lock(d.mutex);
    std::string text;
    for (auto& [key, entry] : d.byTime) {
        if (!text.empty()) text += ", ";
        text += entry.label + " at uptime " + std::to_string(key.first);
    }
    return text;
}

std::size_t pendingDeadlineCount() {
    auto& d = deadlines();
    std::lock_guard lock(d.mutex);
    return d.byTime.size();
}

}  // namespace detail

}  // namespace foundation
