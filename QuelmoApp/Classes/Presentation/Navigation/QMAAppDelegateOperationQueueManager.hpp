#pragma once
// Runs the work that takes over the screen at moments the user does not
// choose (a page opened from a link, coach marks, the alerts list, the store
// review prompt) one piece after the other on the main operation queue, and
// decides by the operations' names which newcomer is taken, which waiting
// operations are cancelled and which newcomers are dropped. A link always gets
// through unless another link is pending; a pending switch to the search tab
// keeps the low-priority work out.
//
// The pending set holds the names that the add operations handed over and
// whose completion has not yet run. Completion callbacks change it on the
// main queue, so every read and change of the set happens on the main thread.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/OperationQueue.hpp"

namespace quelmoapp {

class QMAAppDelegateOperationQueueManager : public foundation::NSObject,
                                            public std::enable_shared_from_this<QMAAppDelegateOperationQueueManager> {
public:
    /// The operations the manager knows, by their names.
    enum class QMAOperations { switchToSearchViewController, deeplinking, showSubscriptions, onboarding, rating };

    /// The operation's name.
    static std::string_view rawValue(QMAOperations operation);
    /// The operation of a name; none for any other text.
    static std::optional<QMAOperations> fromRawValue(std::string_view name);
    /// The operations that give way to a pending switch to the search tab.
    static const std::vector<QMAOperations>& lowPriority();
    static bool isLowPriority(QMAOperations operation);

    /// The manager of the application, made on first use and kept.
    static const std::shared_ptr<QMAAppDelegateOperationQueueManager>& shared();

    /// `switchToSearchViewControllerBlock` switches to the search tab; empty asks the
    /// navigation manager, made on first use.
    explicit QMAAppDelegateOperationQueueManager(
        foundation::UniqueFunction<void()> switchToSearchViewControllerBlock = {});

    /// Hands the named operation to the queue under the rules of names; never changes the pending set.
    void addOperation(const std::shared_ptr<foundation::Operation>& operation);
    /// Queues a switch to the search tab, then `block`; both names stay pending until `block`'s operation completes.
    void addDeeplinkingOperationWithBlock(foundation::UniqueFunction<void()> block);
    /// Queues `block` as the alerts list; its name stays pending until it completes (for good when dropped).
    void addShowSubscriptionsOperationWithBlock(foundation::UniqueFunction<void()> block);
    /// Queues `block` as coach marks.
    void addOnboardingOperationWithBlock(foundation::UniqueFunction<void()> block);
    /// Queues `block` as the store review prompt.
    void addRatingOperationWithBlock(foundation::UniqueFunction<void()> block);
    /// On entering the background: a pending link still gets the search tab underneath
    /// (through an unnamed switch no rule sees), then nothing is pending any more.
    void reset();

    /// The pending set.
    const std::set<QMAOperations>& operationsCompleted() const;
    /// The main operation queue, fetched on first use.
    const std::shared_ptr<foundation::OperationQueue>& queue();

private:
    std::shared_ptr<foundation::Operation> makeSwitchToSearchOperation();
    /// `generation`: the count of resets when the operation was handed over.
    void removePendingOnMainQueue(std::vector<QMAOperations> operations, std::uint64_t generation);

    std::shared_ptr<foundation::OperationQueue> queue_;
    std::set<QMAOperations> operationsCompleted_;
    std::shared_ptr<foundation::UniqueFunction<void()>> switchToSearchViewControllerBlock_;
    std::uint64_t resetCount_ = 0;
};

}  // namespace quelmoapp
