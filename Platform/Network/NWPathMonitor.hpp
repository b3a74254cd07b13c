#pragma once
// The network path and its monitor. This machine has no path service, so the
// path of every monitor comes from one scriptable source (NWPathSource): by
// default a satisfied path over wired Ethernet. A started monitor reports the
// current path once right after it starts and then every change, on the queue
// it was started on; a cancelled monitor reports nothing more.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Function.hpp"

namespace network {

enum class NWPathStatus { satisfied, unsatisfied, requiresConnection };

std::string_view rawValue(NWPathStatus status);

enum class NWInterfaceType { other, wifi, cellular, wiredEthernet, loopback };

struct NWPath {
    NWPathStatus status = NWPathStatus::satisfied;
    std::vector<NWInterfaceType> availableInterfaces{NWInterfaceType::wiredEthernet};
    bool isExpensive = false;
    bool isConstrained = false;

    bool usesInterfaceType(NWInterfaceType type) const;
    bool operator==(const NWPath&) const = default;
};

class NWPathMonitor : public std::enable_shared_from_this<NWPathMonitor> {
public:
    using PathUpdateHandler = foundation::UniqueFunction<void(const NWPath&)>;

    /// A monitor of all interfaces.
    static std::shared_ptr<NWPathMonitor> create();
    /// A monitor of one interface type: it sees only paths over that type.
    static std::shared_ptr<NWPathMonitor> create(NWInterfaceType requiredInterfaceType);
    ~NWPathMonitor();

    /// Set it before start(); it runs on the start queue.
    void setPathUpdateHandler(PathUpdateHandler handler);
    /// Starts reporting on `queue`; a monitor starts once (later calls do nothing).
    void start(std::shared_ptr<foundation::DispatchQueue> queue);
    /// Ends reporting for good; the handler is released. Any thread, also from the handler.
    void cancel();

    /// The last path reported, before start() none.
    std::optional<NWPath> currentPath() const;
    std::optional<NWInterfaceType> requiredInterfaceType() const { return requiredInterfaceType_; }

    NWPathMonitor(const NWPathMonitor&) = delete;
    NWPathMonitor& operator=(const NWPathMonitor&) = delete;

private:
    friend class NWPathSource;
    explicit NWPathMonitor(std::optional<NWInterfaceType> requiredInterfaceType)
        : requiredInterfaceType_(requiredInterfaceType) {}
    NWPath filtered(const NWPath& path) const;
    void report(const NWPath& path);

    const std::optional<NWInterfaceType> requiredInterfaceType_;
    mutable std::mutex mutex_;
    std::shared_ptr<PathUpdateHandler> handler_;
    std::shared_ptr<foundation::DispatchQueue> queue_;
    std::optional<NWPath> current_;
    bool started_ = false;
    bool cancelled_ = false;
};

/// The device side: tests and the host set the path that monitors see.
class NWPathSource {
public:
    static NWPathSource& shared();

    NWPath currentPath() const;
    /// Every started monitor hears of a path that differs from what it reported last.
    void setCurrentPath(NWPath path);
    /// Monitors started and not cancelled.
    std::size_t activeMonitorCount() const;

    NWPathSource(const NWPathSource&) = delete;
    NWPathSource& operator=(const NWPathSource&) = delete;

private:
    friend class NWPathMonitor;
    NWPathSource() = default;
    void add(const std::shared_ptr<NWPathMonitor>& monitor);
    void remove(const NWPathMonitor* monitor);

    mutable std::mutex mutex_;
    NWPath path_;
    struct Entry {
        const NWPathMonitor* address;
        std::weak_ptr<NWPathMonitor> monitor;
    };
    std::vector<Entry> monitors_;
};

}  // namespace network
