/*
 * Passes changes of one process-wide path on to the monitors registered with it. A new path goes
 * from the source to each live monitor, is narrowed to the monitor's interface type, and is posted
 * to the monitor's queue, where it is compared with the last one before the handler runs. Source
 * and monitor each have a mutex, and the two are never held together, so callbacks and destructors
 * can call back into either.
 */
#include "Platform/Network/NWPathMonitor.hpp"

#include <algorithm>

#include "Platform/Foundation/FatalError.hpp"

namespace network {

std::string_view rawValue(NWPathStatus status) {
    switch (status) {
        case NWPathStatus::satisfied: return "satisfied";
        case NWPathStatus::unsatisfied: return "unsatisfied";
        case NWPathStatus::requiresConnection: return "requiresConnection";
    }
    return "unsatisfied";
}

bool NWPath::usesInterfaceType(NWInterfaceType type) const {
    return std::find(availableInterfaces.begin(), availableInterfaces.end(), type) != availableInterfaces.end();
}

std::shared_ptr<NWPathMonitor> NWPathMonitor::create() {
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required
    // because start() and report() call shared_from_this().
    return std::shared_ptr<NWPathMonitor>(new NWPathMonitor(std::nullopt));
}

std::shared_ptr<NWPathMonitor> NWPathMonitor::create(NWInterfaceType requiredInterfaceType) {
    return std::shared_ptr<NWPathMonitor>(new NWPathMonitor(requiredInterfaceType));
}

NWPathMonitor::~NWPathMonitor() { NWPathSource::shared().remove(this); }

void NWPathMonitor::setPathUpdateHandler(PathUpdateHandler handler) {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    handler_ = std::make_shared<PathUpdateHandler>(std::move(handler));
}

void NWPathMonitor::start(std::shared_ptr<foundation::DispatchQueue> queue) {
    if (!queue) foundation::fatalError("NWPathMonitor::start needs a queue");
    {
        std::lock_guard lock(mutex_);
        // Flag and queue change under one lock, so of two racing start() calls only one registers
        // the monitor.
        if (started_ || cancelled_) return;
        started_ = true;
        queue_ = std::move(queue);
    }
    // Must follow the release of mutex_: add() calls report(), which locks it again, and the mutex
    // is not recursive.
    NWPathSource::shared().add(shared_from_this());
}

void NWPathMonitor::cancel() {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        // Drops only this reference. A block already running the handler holds its own, so a
        // handler may call cancel() on its own monitor.
        handler_.reset();
    }
    NWPathSource::shared().remove(this);
}

std::optional<NWPath> NWPathMonitor::currentPath() const {
    std::lock_guard lock(mutex_);
    return current_;
}

NWPath NWPathMonitor::filtered(const NWPath& path) const {
    // For a monitor of cellular, a path over wifi and cellular keeps its status and lists cellular
    // alone; a path over wifi alone becomes unsatisfied with no interfaces.
    if (!requiredInterfaceType_ || path.usesInterfaceType(*requiredInterfaceType_)) {
        if (!requiredInterfaceType_) return path;
        NWPath only = path;
        only.availableInterfaces = {*requiredInterfaceType_};
        return only;
    }
    NWPath none = path;
    none.status = NWPathStatus::unsatisfied;
    none.availableInterfaces.clear();
    return none;
}

// Called by the source (not under its lock): posts the report to the start queue,
// where a cancel that came first wins.
void NWPathMonitor::report(const NWPath& sourcePath) {
    auto path = filtered(sourcePath);
    std::shared_ptr<foundation::DispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_ || !started_) return;
        queue = queue_;
    }
    // A weak reference, so that a waiting block does not keep a released monitor alive.
    std::weak_ptr<NWPathMonitor> weakSelf = shared_from_this();
    queue->async([weakSelf, path] {
        auto self = weakSelf.lock();
        if (!self) return;
        std::shared_ptr<PathUpdateHandler> handler;
        {
            std::lock_guard lock(self->mutex_);
            if (self->cancelled_) return;
            // Compares filtered paths: for a cellular monitor, a move from wifi to Ethernet gives
            // the same unsatisfied path twice and no second call. current_ starts empty, so the
            // first report passes.
            if (self->current_ == path) return;
            self->current_ = path;
            handler = self->handler_;
        }
        // Runs without the lock, since the handler may call cancel() or currentPath(), which both
        // take it.
        if (handler && *handler) (*handler)(path);
    });
}

NWPathSource& NWPathSource::shared() {
    static auto* source = new NWPathSource();  // never destroyed
    return *source;
}

NWPath NWPathSource::currentPath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void NWPathSource::setCurrentPath(NWPath path) {
    // Strong references are gathered under the lock and used after it. If one turns out to be the
    // last owner, the monitor's destructor calls remove(), which needs this same mutex.
    std::vector<std::shared_ptr<NWPathMonitor>> monitors;
    {
        std::lock_guard lock(mutex_);
        path_ = path;
        for (const auto& entry : monitors_) {
            if (auto monitor = entry.monitor.lock()) monitors.push_back(std::move(monitor));
        }
    }
    for (const auto& monitor : monitors) monitor->report(path);
}

std::size_t NWPathSource::activeMonitorCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(monitors_.begin(), monitors_.end(), [](const auto& entry) { return !entry.monitor.expired(); }));
}

void NWPathSource::add(const std::shared_ptr<NWPathMonitor>& monitor) {
    NWPath path;
    {
        std::lock_guard lock(mutex_);
        // Registering and reading the path under one lock means a concurrent setCurrentPath() has
        // either stored its path already or finds the new entry.
        monitors_.push_back({monitor.get(), monitor});
        path = path_;
    }
    monitor->report(path);
}

void NWPathSource::remove(const NWPathMonitor* monitor) {
    std::lock_guard lock(mutex_);
    // Compares addresses: locking here could end the last owner, whose destructor comes back here.
    std::erase_if(monitors_,
                  [monitor](const auto& entry) { return entry.address == monitor || entry.monitor.expired(); });
}

}  // namespace network
