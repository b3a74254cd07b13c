/*
 * Runs a block on the main thread and returns only after the block has finished.
 */
#include "QMCore/Classes/QMCGCD.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/Thread.hpp"

namespace qmcore {

QMCGCD& QMCGCD::shared() {
    static QMCGCD* instance = new QMCGCD();
    return *instance;
}

void QMCGCD::dispatchSyncOnMainThread(foundation::UniqueFunction<void()> block) {
    // Waiting on the main queue from the main thread itself would deadlock, hence the direct call.
    if (foundation::Thread::isMainThread()) {
        block();
    } else {
        foundation::DispatchQueue::main()->sync(std::move(block));
    }
}

}  // namespace qmcore
