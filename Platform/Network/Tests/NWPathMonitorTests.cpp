/*
 * Drives monitors through the process-wide path source and checks what reaches their handlers.
 * Reports arrive on a dispatch queue, so the tests first poll for an expected count and then run
 * an empty block on the serial queue to let earlier blocks finish. The source is shared by all the
 * tests, so those that depend on a certain path set it before starting a monitor, and the checks
 * of the active count need earlier monitors to be cancelled or released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Network/NWPathMonitor.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using network::NWInterfaceType;
using network::NWPath;
using network::NWPathMonitor;
using network::NWPathSource;
using network::NWPathStatus;

// Collects the statuses a monitor reports, from its queue.
struct PathReports {
    // Guards statuses, which the handler fills on the monitor's queue while the test thread reads
    // them.
    std::mutex mutex;
    std::vector<NWPathStatus> statuses;
    // Starts true and is only ever lowered, so a single call on a wrong queue marks the whole run.
    std::atomic<bool> onMonitorQueue{true};

    std::size_t count() {
        std::lock_guard lock(mutex);
        return statuses.size();
    }
    std::vector<NWPathStatus> all() {
        std::lock_guard lock(mutex);
        return statuses;
    }
};

NWPath pathWithStatus(NWPathStatus status, std::vector<NWInterfaceType> interfaces = {NWInterfaceType::wifi}) {
    NWPath path;
    path.status = status;
    path.availableInterfaces = std::move(interfaces);
    return path;
}

std::shared_ptr<NWPathMonitor> startedMonitor(const std::shared_ptr<PathReports>& reports,
                                             const std::shared_ptr<foundation::DispatchQueue>& queue) {
    auto monitor = NWPathMonitor::create();
    // Set before start(), which already triggers the first report. The captured shared pointers
    // keep reports and queue alive as long as the handler.
    monitor->setPathUpdateHandler([reports, queue](const NWPath& path) {
        if (!queue->isCurrent()) reports->onMonitorQueue = false;
        std::lock_guard lock(reports->mutex);
        reports->statuses.push_back(path.status);
    });
    monitor->start(queue);
    return monitor;
}

TEST(PathMonitor, ReportsTheCurrentPathOnStartThenEachChangeOnItsQueue) {
    // Begins unsatisfied so that the later satisfied path is a real change.
    NWPathSource::shared().setCurrentPath(pathWithStatus(NWPathStatus::unsatisfied, {}));
    auto queue = foundation::DispatchQueue::serial("Monitor");
    auto reports = std::make_shared<PathReports>();
    auto monitor = startedMonitor(reports, queue);
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return reports->count() == 1; }));

    // An equal path still travels to the queue and is dropped there; if it got through, the list
    // below would hold unsatisfied twice.
    NWPathSource::shared().setCurrentPath(pathWithStatus(NWPathStatus::unsatisfied, {}));  // no change
    NWPathSource::shared().setCurrentPath(pathWithStatus(NWPathStatus::satisfied));
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return reports->count() == 2; }));
    // On a serial queue this returns only after the blocks posted before it, so a surplus report
    // would be in the list by now.
    queue->sync([] {});
    EXPECT_EQ(reports->all(), (std::vector{NWPathStatus::unsatisfied, NWPathStatus::satisfied}));
    EXPECT_TRUE(reports->onMonitorQueue);
    EXPECT_EQ(monitor->currentPath()->status, NWPathStatus::satisfied);
}

TEST(PathMonitor, CancelFromTheHandlerEndsReportsAndReleasesTheHandler) {
    NWPathSource::shared().setCurrentPath(pathWithStatus(NWPathStatus::satisfied));
    auto queue = foundation::DispatchQueue::serial("Monitor");
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> capturedWeak = captured;
    std::atomic<int> calls{0};
    auto monitor = NWPathMonitor::create();
    std::weak_ptr<NWPathMonitor> weakMonitor = monitor;
    // Moving the pointer in makes the handler its only strong owner, so its expiry proves the
    // handler was destroyed. The monitor is captured weakly because a strong capture would form a
    // cycle of monitor and handler.
    monitor->setPathUpdateHandler([captured = std::move(captured), weakMonitor, &calls](const NWPath&) {
        ++calls;
        if (auto self = weakMonitor.lock()) self->cancel();
    });
    monitor->start(queue);
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return calls == 1; }));
    // Needed before the expiry check: the running block holds its own reference to the handler, so
    // the count reaches 1 before the handler can be released.
    queue->sync([] {});
    EXPECT_TRUE(capturedWeak.expired());
    EXPECT_EQ(NWPathSource::shared().activeMonitorCount(), 0U);

    // A further change after the cancel must leave the count at 1.
    NWPathSource::shared().setCurrentPath(pathWithStatus(NWPathStatus::unsatisfied, {}));
    queue->sync([] {});
    EXPECT_EQ(calls, 1);
}

TEST(PathMonitor, AMonitorOfOneInterfaceTypeSeesOnlyPathsOverIt) {
    NWPathSource::shared().setCurrentPath(pathWithStatus(NWPathStatus::satisfied, {NWInterfaceType::wifi}));
    auto queue = foundation::DispatchQueue::serial("Monitor");
    auto monitor = NWPathMonitor::create(NWInterfaceType::cellular);
    std::atomic<int> calls{0};
    monitor->setPathUpdateHandler([&calls](const NWPath&) { ++calls; });
    monitor->start(queue);
    // The monitor does get a first report although no cellular path exists: it hears unsatisfied
    // rather than nothing.
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return calls == 1; }));
    queue->sync([] {});
    EXPECT_EQ(monitor->currentPath()->status, NWPathStatus::unsatisfied);

    NWPathSource::shared().setCurrentPath(
        pathWithStatus(NWPathStatus::satisfied, {NWInterfaceType::wifi, NWInterfaceType::cellular}));
    ASSERT_TRUE(quelmo::test::waitUntil([&] { return calls == 2; }));
    queue->sync([] {});
    EXPECT_EQ(monitor->currentPath()->status, NWPathStatus::satisfied);
    // Wifi is stripped from the list even though the source path offers both.
    EXPECT_EQ(monitor->currentPath()->availableInterfaces, std::vector{NWInterfaceType::cellular});
    monitor->cancel();
}

TEST(PathMonitor, AReleasedMonitorLeavesTheSource) {
    {
        auto monitor = NWPathMonitor::create();
        monitor->start(foundation::DispatchQueue::serial("Monitor"));
        EXPECT_EQ(NWPathSource::shared().activeMonitorCount(), 1U);
    }
    // Polls because the first report may still be running on the queue, where it holds the monitor
    // for a moment after the test has let go.
    EXPECT_TRUE(quelmo::test::waitUntil([] { return NWPathSource::shared().activeMonitorCount() == 0; }));
}

}  // namespace
