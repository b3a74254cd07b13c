#pragma once
// Running work on the main thread from wherever the caller is.

#include "Platform/Foundation/Function.hpp"

namespace qmcore {

class QMCGCD final {
public:
    static QMCGCD& shared();

    /// Runs `block` at once on the main thread, or waits until the main queue has run it.
    /// Must not be called from work the main queue waits for.
    void dispatchSyncOnMainThread(foundation::UniqueFunction<void()> block);

private:
    QMCGCD() = default;
};

}  // namespace qmcore
