#pragma once
// Runs the pieces of work that take over the screen at moments the user does
// not choose (a page opened from a link, coach marks, the alerts list, a
// store-review prompt) one after the other as named block operations on the
// main operation queue, and decides by name which newcomer is taken, which
// waiting operations are cancelled and which newcomers are dropped. One shared
// instance; called on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/OperationQueue.hpp"

namespace quelmoapp {

class QMAAppDelegateOperationQueueManager : public foundation::NSObject,
                                            public std::enable_shared_from_this<QMAAppDelegateOperationQueueManager> {
public:
    /// The operations' names, in declaration order.
    enum class QMAOperations { switchToSearchViewController, deeplinking, showSubscriptions, onboarding, rating };

    static std::string_view rawValue(QMAOperations operation);
    static std::optional<QMAOperations> operationFromRawValue(std::string_view raw);
    /// Show alerts, onboarding and rating.
    static bool isLowPriority(QMAOperations operation);

    /// The manager, made on first use and kept.
    static const std::shared_ptr<QMAAppDelegateOperationQueueManager>& shared();

    /// The main operation queue unless another serial queue is handed in. Always held in a shared pointer.
    explicit QMAAppDelegateOperationQueueManager(std::shared_ptr<foundation::OperationQueue> queue = nullptr);

    /// Hands the named operation to the queue under the rules; never changes the pending set.
    void addOperation(const std::shared_ptr<foundation::Operation>& operation);
    /// A switch to the search tab, then the block once the switch has finished.
    void addDeeplinkingOperationWithBlock(foundation::UniqueFunction<void()> block);
    /// The block as "showSubscriptions", pending until it completes.
    void addShowSubscriptionsOperationWithBlock(foundation::UniqueFunction<void()> block);
    void addOnboardingOperationWithBlock(foundation::UniqueFunction<void()> block);
    void addRatingOperationWithBlock(foundation::UniqueFunction<void()> block);
    /// On entering the background: a pending link still gets its switch to the search tab, and
    /// nothing stays pending.
    void reset();

    /// The names handed to the queue whose completion has not yet run.
    const std::set<QMAOperations>& operationsCompleted() const { return operationsCompleted_; }
    const std::shared_ptr<foundation::OperationQueue>& queue() const { return queue_; }

    /// What the switch operations run; made on first use: the navigation manager opens the search tab.
    const std::function<void()>& switchToSearchViewControllerBlock();
    void setSwitchToSearchViewControllerBlock(std::function<void()> block) {
        switchToSearchViewControllerBlock_ = std::move(block);
    }

private:
    // Removes the name on the main queue, where every other use of the set runs.
    void removePendingOnMain(std::initializer_list<QMAOperations> names);

    std::shared_ptr<foundation::OperationQueue> queue_;
    std::set<QMAOperations> operationsCompleted_;
    std::function<void()> switchToSearchViewControllerBlock_;
};

}  // namespace quelmoapp
