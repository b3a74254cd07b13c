#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// The pending actions live in slots that are reused, found from their id without a look-up;
// the order of deadlines is a binary heap of small entries over the slots. A withdrawn
// action leaves its heap entry behind, told stale by the slot's use, until it comes to the
// top or the heap is rebuilt: every request's time-out is withdrawn long before it is due,
// and scheduling and withdrawing it then costs no node of a tree or a table.
struct DeadlineSlot {
    UniqueFunction<void()> action;
    std::string label;
    TimeInterval at = 0;
    std::uint64_t order = 0;  // scheduling order, among equal deadlines
    std::uint32_t use = 0;    // counts the slot's uses; the id of the current one holds it
    bool pending = false;
};

struct HeapEntry {
    TimeInterval at;
    std::uint64_t order;
    std::uint32_t slot;
    std::uint32_t use;
};

// Later entries first, so the heap's front is the earliest deadline.
struct LaterEntry {
    bool operator()(const HeapEntry& a, const HeapEntry& b) const {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
};

struct Deadlines {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<DeadlineSlot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::vector<HeapEntry> heap;
    std::size_t pendingCount = 0;
    std::uint64_t nextOrder = 1;
    bool threadStarted = false;
    // When the timer thread looks at the deadlines next without being woken:
    // at once while it runs, at the time it sleeps until, never while it waits
    // for a first deadline.
    TimeInterval nextLook = -std::numeric_limits<TimeInterval>::infinity();

    static DeadlineId idOf(std::uint32_t slot, std::uint32_t use) {
        return (static_cast<DeadlineId>(use) << 32) | slot;
    }

    bool isLive(const HeapEntry& entry) const {
        const auto& slot = slots[entry.slot];
        return slot.pending && slot.use == entry.use;
    }

    DeadlineId add(TimeInterval at, UniqueFunction<void()> action, std::string label) {
        std::uint32_t index;
        if (!freeSlots.empty()) {
            index = freeSlots.back();
            freeSlots.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots.size());
            slots.emplace_back();
        }
        auto& slot = slots[index];
        slot.action = std::move(action);
        slot.label = std::move(label);
        slot.at = at;
        slot.order = nextOrder++;
        if (++slot.use == 0) slot.use = 1;  // an id is never 0
        slot.pending = true;
        ++pendingCount;
        heap.push_back({at, slot.order, index, slot.use});
        std::push_heap(heap.begin(), heap.end(), LaterEntry());
        return idOf(index, slot.use);
    }

    // The slot of a pending action's id, or null.
    DeadlineSlot* find(DeadlineId id) {
        const auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
        const auto use = static_cast<std::uint32_t>(id >> 32);
        if (index >= slots.size()) return nullptr;
        auto& slot = slots[index];
        return slot.pending && slot.use == use ? &slot : nullptr;
    }

    // Empties a slot for reuse, handing its action out (to be released outside the lock).
    DeadlineSlot release(DeadlineSlot& slot) {
        DeadlineSlot taken;
        taken.action = std::move(slot.action);
        taken.label = std::move(slot.label);
        taken.at = slot.at;
        slot.action = nullptr;
        slot.label.clear();
        slot.pending = false;
        --pendingCount;
        freeSlots.push_back(static_cast<std::uint32_t>(&slot - slots.data()));
        // Stale entries are dropped at once when they outnumber the live ones well.
        if (heap.size() > 2 * pendingCount + 64) {
            std::erase_if(heap, [this](const HeapEntry& entry) { return !isLive(entry); });
            std::make_heap(heap.begin(), heap.end(), LaterEntry());
        }
        return taken;
    }

    // The earliest pending entry, stale ones before it dropped; null when none is pending.
    const HeapEntry* first() {
        while (!heap.empty() && !isLive(heap.front())) {
            std::pop_heap(heap.begin(), heap.end(), LaterEntry());
            heap.pop_back();
        }
        return heap.empty() ? nullptr : &heap.front();
    }

    // Takes the earliest pending action out, if it is due at `uptime`.
    std::optional<UniqueFunction<void()>> takeDue(TimeInterval uptime) {
        const auto* entry = first();
        if (!entry || entry->at > uptime) return std::nullopt;
        auto& slot = slots[entry->slot];
        std::pop_heap(heap.begin(), heap.end(), LaterEntry());
        heap.pop_back();
        return std::move(release(slot).action);
    }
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
        const auto* first = d.first();
        if (!first) {
            d.nextLook = std::numeric_limits<TimeInterval>::infinity();
            d.changed.wait(lock);
            d.nextLook = -std::numeric_limits<TimeInterval>::infinity();
            continue;
        }
        TimeInterval wait = first->at - clock.uptime();
        if (wait > 0) {
            d.nextLook = first->at;
            d.changed.wait_for(lock, std::chrono::duration<double>(wait));
            d.nextLook = -std::numeric_limits<TimeInterval>::infinity();
            continue;
        }
        auto action = d.takeDue(std::numeric_limits<TimeInterval>::infinity());
        lock.unlock();
        if (action) {
            (*action)();
            action.reset();
        }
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
        id = d.add(deadline, std::move(action), std::move(label));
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
    DeadlineSlot removed;
    {
        std::lock_guard lock(d.mutex);
        auto* slot = d.find(id);
        if (!slot) return false;
        removed = d.release(*slot);
    }
    return true;  // the action is released here, outside the lock
}

std::optional<TimeInterval> nextDeadline() {
    auto& d = deadlines();
    std::lock_guard lock(d.mutex);
    const auto* first = d.first();
    if (!first) return std::nullopt;
    return first->at;
}

std::size_t fireDueDeadlines(TimeInterval uptime) {
    auto& d = deadlines();
    std::size_t fired = 0;
    for (;;) {
        std::optional<UniqueFunction<void()>> action;
        {
            std::lock_guard lock(d.mutex);
            action = d.takeDue(uptime);
        }
        if (!action) break;
        (*action)();
        ++fired;
    }
    return fired;
}

std::string pendingDeadlinesDescription() {
    auto& d = deadlines();
    std::lock_guard lock(d.mutex);
    std::vector<const DeadlineSlot*> pending;
    for (const auto& slot : d.slots) {
        if (slot.pending) pending.push_back(&slot);
    }
    std::sort(pending.begin(), pending.end(), [](const DeadlineSlot* a, const DeadlineSlot* b) {
        return a->at != b->at ? a->at < b->at : a->order < b->order;
    });
    std::string text;
    for (const auto* slot : pending) {
        if (!text.empty()) text += ", ";
        text += slot->label + " at uptime " + std::to_string(slot->at);
    }
    return text;
}

std::size_t pendingDeadlineCount() {
    auto& d = deadlines();
    std::lock_guard lock(d.mutex);
    return d.pendingCount;
}

}  // namespace detail

}  // namespace foundation
