#pragma once
// Schedulers for the time-based and thread-hopping operators. Time is the
// process clock's uptime (Platform/Foundation/Clock.hpp), so a manual clock
// drives throttle and delivery deterministically.

#include <memory>

#include "Platform/Combine/Cancellable.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Function.hpp"

namespace foundation {
class DispatchQueue;
class RunLoop;
}  // namespace foundation

namespace combine {

using foundation::TimeInterval;

class Scheduler {
public:
    virtual ~Scheduler() = default;
    /// The clock's uptime.
    virtual TimeInterval now() const;
    /// Runs `action` soon, asynchronously, in order with other scheduled actions.
    virtual void schedule(foundation::UniqueFunction<void()> action) = 0;
    /// Runs `action` once uptime reaches `uptime`; the handle withdraws it.
    virtual AnyCancellable scheduleAt(TimeInterval uptime, foundation::UniqueFunction<void()> action) = 0;

    /// DispatchQueue::main() as a scheduler (the platform's DispatchQueue.main).
    static const std::shared_ptr<Scheduler>& mainQueue();
    /// RunLoop::main() as a scheduler.
    static const std::shared_ptr<Scheduler>& mainRunLoop();
    static std::shared_ptr<Scheduler> queue(std::shared_ptr<foundation::DispatchQueue> queue);
};

}  // namespace combine
