#pragma once
// Guarding an object's state with one reader-writer lock: reads share it and
// run concurrently, each write holds it alone, so a read issued after a write
// sees that write. A read or write must not be issued from inside a block that
// already runs under the same object's lock.

#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

namespace qmcore {

class QMCPSynchronizable {
public:
    virtual ~QMCPSynchronizable() = default;

    /// The lock that orders this object's reads and writes.
    virtual std::shared_mutex& queue() const = 0;

    /// Runs `block` alongside other reads and returns its result.
    template <class Block>
    auto read(Block&& block) const {
        std::shared_lock lock(queue());
        return std::forward<Block>(block)();
    }

    /// Runs `block` alone: after every read and write issued before it, before any issued after it.
    template <class Block>
    void write(Block&& block) const {
        std::unique_lock lock(queue());
        std::forward<Block>(block)();
    }

    /// A label for an object's guard: the main bundle's identifier, five random
    /// letters or digits, then ".concurrentQueue".
    static std::string queueName();
};

}  // namespace qmcore
