#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"

namespace quelmoapp {

namespace {

using Operations = QMAAppDelegateOperationQueueManager::QMAOperations;

constexpr std::array<std::pair<Operations, std::string_view>, 5> kOperationNames{{
    {Operations::switchToSearchViewController, "switchToSearchViewController"},
    {Operations::deeplinking, "deeplinking"},
    {Operations::showSubscriptions, "showSubscriptions"},
    {Operations::onboarding, "onboarding"},
    {Operations::rating, "rating"},
}};

std::shared_ptr<foundation::Operation> namedBlockOperation(foundation::UniqueFunction<void()> block,
                                                           Operations operation) {
    auto made = foundation::BlockOperation::create(std::move(block));
    made->setName(std::string(QMAAppDelegateOperationQueueManager::rawValue(operation)));
    return made;
}

/// Cancels the waiting operation of that name nearest the end of the queue, if any.
void cancelLastWaiting(const std::vector<std::shared_ptr<foundation::Operation>>& queued, Operations operation) {
    const auto name = QMAAppDelegateOperationQueueManager::rawValue(operation);
    for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
        if ((*it)->name() == name && !(*it)->isCancelled()) {
            (*it)->cancel();
            return;
        }
    }
}

bool holdsOperationNamed(const std::vector<std::shared_ptr<foundation::Operation>>& queued, Operations operation) {
    const auto name = QMAAppDelegateOperationQueueManager::rawValue(operation);
    return std::any_of(queued.begin(), queued.end(), [&](const auto& each) { return each->name() == name; });
}

}  // namespace

std::string_view QMAAppDelegateOperationQueueManager::rawValue(QMAOperations operation) {
    for (const auto& [each, name] : kOperationNames)
        if (each == operation) return name;
    return {};
}

std::optional<QMAAppDelegateOperationQueueManager::QMAOperations> QMAAppDelegateOperationQueueManager::fromRawValue(
    std::string_view name) {
    for (const auto& [each, eachName] : kOperationNames)
        if (eachName == name) return each;
    return std::nullopt;
}

const std::vector<QMAAppDelegateOperationQueueManager::QMAOperations>&
QMAAppDelegateOperationQueueManager::lowPriority() {
    static const auto* const operations = new std::vector<QMAOperations>{
        QMAOperations::showSubscriptions, QMAOperations::onboarding, QMAOperations::rating};
    return *operations;
}

bool QMAAppDelegateOperationQueueManager::isLowPriority(QMAOperations operation) {
    const auto& low = lowPriority();
    return std::find(low.begin(), low.end(), operation) != low.end();
}

const std::shared_ptr<QMAAppDelegateOperationQueueManager>& QMAAppDelegateOperationQueueManager::shared() {
    static const auto* const manager = new std::shared_ptr<QMAAppDelegateOperationQueueManager>(
        std::make_shared<QMAAppDelegateOperationQueueManager>());
    return *manager;
}

QMAAppDelegateOperationQueueManager::QMAAppDelegateOperationQueueManager(
    foundation::UniqueFunction<void()> switchToSearchViewControllerBlock) {
    if (switchToSearchViewControllerBlock)
        switchToSearchViewControllerBlock_ =
            std::make_shared<foundation::UniqueFunction<void()>>(std::move(switchToSearchViewControllerBlock));
}

const std::shared_ptr<foundation::OperationQueue>& QMAAppDelegateOperationQueueManager::queue() {
    if (!queue_) queue_ = foundation::OperationQueue::mainQueue();
    return queue_;
}

const std::set<QMAAppDelegateOperationQueueManager::QMAOperations>&
QMAAppDelegateOperationQueueManager::operationsCompleted() const {
    return operationsCompleted_;
}

void QMAAppDelegateOperationQueueManager::addOperation(const std::shared_ptr<foundation::Operation>& operation) {
    foundation::dispatchPreconditionOnMain("QMAAppDelegateOperationQueueManager.addOperation");
    if (!operation) return;
    const auto name = operation->name();
    const auto newcomer = name ? fromRawValue(*name) : std::nullopt;
    if (!newcomer) return;
    const auto isPending = [this](QMAOperations each) { return operationsCompleted_.count(each) != 0; };
    if (*newcomer == QMAOperations::showSubscriptions && isPending(QMAOperations::showSubscriptions)) return;

    // Waiting work gives way even to a newcomer that is dropped below.
    cancelLastWaiting(queue()->operations(), QMAOperations::rating);
    cancelLastWaiting(queue()->operations(), QMAOperations::showSubscriptions);
    if (*newcomer == QMAOperations::switchToSearchViewController)
        cancelLastWaiting(queue()->operations(), QMAOperations::onboarding);

    if (isPending(QMAOperations::deeplinking) &&
        (*newcomer == QMAOperations::deeplinking || *newcomer == QMAOperations::switchToSearchViewController))
        return;
    if (isLowPriority(*newcomer) &&
        (holdsOperationNamed(queue()->operations(), QMAOperations::switchToSearchViewController) ||
         isPending(QMAOperations::switchToSearchViewController)))
        return;
    queue()->addOperation(operation);
}

void QMAAppDelegateOperationQueueManager::addDeeplinkingOperationWithBlock(foundation::UniqueFunction<void()> block) {
    foundation::dispatchPreconditionOnMain("QMAAppDelegateOperationQueueManager.addDeeplinkingOperation");
    auto page = namedBlockOperation(std::move(block), QMAOperations::deeplinking);
    auto switchToSearch = makeSwitchToSearchOperation();
    switchToSearch->setName(std::string(rawValue(QMAOperations::switchToSearchViewController)));
    operationsCompleted_.insert(QMAOperations::switchToSearchViewController);
    page->setCompletionBlock([weak = weak_from_this(), generation = resetCount_] {
        if (auto self = weak.lock())
            self->removePendingOnMainQueue({QMAOperations::switchToSearchViewController, QMAOperations::deeplinking},
                                           generation);
    });
    page->addDependency(switchToSearch);
    addOperation(switchToSearch);
    addOperation(page);
    operationsCompleted_.insert(QMAOperations::deeplinking);
}

void QMAAppDelegateOperationQueueManager::addShowSubscriptionsOperationWithBlock(
    foundation::UniqueFunction<void()> block) {
    foundation::dispatchPreconditionOnMain("QMAAppDelegateOperationQueueManager.addShowSubscriptionsOperation");
    auto operation = namedBlockOperation(std::move(block), QMAOperations::showSubscriptions);
    operation->setCompletionBlock([weak = weak_from_this(), generation = resetCount_] {
        if (auto self = weak.lock()) self->removePendingOnMainQueue({QMAOperations::showSubscriptions}, generation);
    });
    addOperation(operation);
    operationsCompleted_.insert(QMAOperations::showSubscriptions);
}

void QMAAppDelegateOperationQueueManager::addOnboardingOperationWithBlock(foundation::UniqueFunction<void()> block) {
    addOperation(namedBlockOperation(std::move(block), QMAOperations::onboarding));
}

void QMAAppDelegateOperationQueueManager::addRatingOperationWithBlock(foundation::UniqueFunction<void()> block) {
    addOperation(namedBlockOperation(std::move(block), QMAOperations::rating));
}

void QMAAppDelegateOperationQueueManager::reset() {
    foundation::dispatchPreconditionOnMain("QMAAppDelegateOperationQueueManager.reset");
    if (operationsCompleted_.count(QMAOperations::deeplinking) != 0)
        queue()->addOperation(makeSwitchToSearchOperation());
    operationsCompleted_.clear();
    ++resetCount_;
}

std::shared_ptr<foundation::Operation> QMAAppDelegateOperationQueueManager::makeSwitchToSearchOperation() {
    if (!switchToSearchViewControllerBlock_)
        switchToSearchViewControllerBlock_ = std::make_shared<foundation::UniqueFunction<void()>>(
            [] { QMANavigationManager::shared()->switchTo<SearchHostingController>(); });
    return foundation::BlockOperation::create([block = switchToSearchViewControllerBlock_] { (*block)(); });
}

void QMAAppDelegateOperationQueueManager::removePendingOnMainQueue(std::vector<QMAOperations> operations,
                                                                   std::uint64_t generation) {
    // The queue may finish an operation on any thread; the set belongs to the main thread.
    // A completion of an operation handed over before the last reset leaves alone what
    // later requests made pending.
    auto remove = [weak = weak_from_this(), generation, operations = std::move(operations)] {
        auto self = weak.lock();
        if (!self || self->resetCount_ != generation) return;
        for (auto operation : operations) self->operationsCompleted_.erase(operation);
    };
    if (foundation::isMainThread()) {
        remove();
    } else {
        foundation::DispatchQueue::main()->async(std::move(remove));
    }
}

}  // namespace quelmoapp
