#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"

#include <array>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"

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

std::shared_ptr<foundation::Operation> namedBlockOperation(Operations name, foundation::UniqueFunction<void()> block) {
    auto operation = foundation::BlockOperation::create(std::move(block));
    operation->setName(std::string(QMAAppDelegateOperationQueueManager::rawValue(name)));
    return operation;
}

// Cancels the operation nearest the end of the list with that name that is not cancelled yet.
void cancelLastWaiting(const std::vector<std::shared_ptr<foundation::Operation>>& operations, Operations name) {
    const auto raw = QMAAppDelegateOperationQueueManager::rawValue(name);
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
        if ((*it)->name() == raw && !(*it)->isCancelled()) {
            (*it)->cancel();
            return;
        }
    }
}

bool holdsOperationNamed(const std::vector<std::shared_ptr<foundation::Operation>>& operations, Operations name) {
    const auto raw = QMAAppDelegateOperationQueueManager::rawValue(name);
    for (const auto& operation : operations) {
        if (operation->name() == raw) return true;
    }
    return false;
}

}  // namespace

std::string_view QMAAppDelegateOperationQueueManager::rawValue(QMAOperations operation) {
    for (const auto& [name, raw] : kOperationNames) {
        if (name == operation) return raw;
    }
    return {};
}

std::optional<QMAAppDelegateOperationQueueManager::QMAOperations>
QMAAppDelegateOperationQueueManager::operationFromRawValue(std::string_view raw) {
    for (const auto& [name, text] : kOperationNames) {
        if (text == raw) return name;
    }
    return std::nullopt;
}

bool QMAAppDelegateOperationQueueManager::isLowPriority(QMAOperations operation) {
    return operation == QMAOperations::showSubscriptions || operation == QMAOperations::onboarding ||
           operation == QMAOperations::rating;
}

const std::shared_ptr<QMAAppDelegateOperationQueueManager>& QMAAppDelegateOperationQueueManager::shared() {
    static const auto* const manager = new std::shared_ptr<QMAAppDelegateOperationQueueManager>(
        std::make_shared<QMAAppDelegateOperationQueueManager>());
    return *manager;
}

QMAAppDelegateOperationQueueManager::QMAAppDelegateOperationQueueManager(
    std::shared_ptr<foundation::OperationQueue> queue)
    : queue_(queue ? std::move(queue) : foundation::OperationQueue::mainQueue()) {}

const std::function<void()>& QMAAppDelegateOperationQueueManager::switchToSearchViewControllerBlock() {
    if (!switchToSearchViewControllerBlock_) {
        switchToSearchViewControllerBlock_ = [] {
            QMANavigationManager::shared()->switchTo<SearchHostingController>();
        };
    }
    return switchToSearchViewControllerBlock_;
}

void QMAAppDelegateOperationQueueManager::removePendingOnMain(std::initializer_list<QMAOperations> names) {
    std::weak_ptr<QMAAppDelegateOperationQueueManager> weak = weak_from_this();
    std::vector<QMAOperations> removed(names);
    foundation::DispatchQueue::main()->async([weak, removed = std::move(removed)] {
        auto self = weak.lock();
        if (!self) return;
        for (auto name : removed) self->operationsCompleted_.erase(name);
    });
}

void QMAAppDelegateOperationQueueManager::addOperation(const std::shared_ptr<foundation::Operation>& operation) {
    foundation::dispatchPreconditionOnMain("QMAAppDelegateOperationQueueManager::addOperation");
    if (!operation) return;
    const auto rawName = operation->name();
    const auto name = rawName ? operationFromRawValue(*rawName) : std::nullopt;
    if (!name) return;
    if (*name == QMAOperations::showSubscriptions && operationsCompleted_.contains(QMAOperations::showSubscriptions)) {
        return;
    }
    cancelLastWaiting(queue_->operations(), QMAOperations::rating);
    cancelLastWaiting(queue_->operations(), QMAOperations::showSubscriptions);
    if (*name == QMAOperations::switchToSearchViewController) {
        cancelLastWaiting(queue_->operations(), QMAOperations::onboarding);
    }
    if (operationsCompleted_.contains(QMAOperations::deeplinking) &&
        (*name == QMAOperations::deeplinking || *name == QMAOperations::switchToSearchViewController)) {
        return;
    }
    if (isLowPriority(*name) &&
        (holdsOperationNamed(queue_->operations(), QMAOperations::switchToSearchViewController) ||
         operationsCompleted_.contains(QMAOperations::switchToSearchViewController))) {
        return;
    }
    queue_->addOperation(operation);
}

void QMAAppDelegateOperationQueueManager::addDeeplinkingOperationWithBlock(foundation::UniqueFunction<void()> block) {
    foundation::dispatchPreconditionOnMain("QMAAppDelegateOperationQueueManager::addDeeplinkingOperationWithBlock");
    auto page = namedBlockOperation(QMAOperations::deeplinking, std::move(block));
    auto switchOperation = namedBlockOperation(QMAOperations::switchToSearchViewController,
                                               [run = switchToSearchViewControllerBlock()] { run(); });
    operationsCompleted_.insert(QMAOperations::switchToSearchViewController);
    page->addDependency(switchOperation);
    addOperation(switchOperation);
    addOperation(page);
    operationsCompleted_.insert(QMAOperations::deeplinking);
    std::weak_ptr<QMAAppDelegateOperationQueueManager> weak = weak_from_this();
    page->setCompletionBlock([weak] {
        if (auto self = weak.lock()) {
            self->removePendingOnMain({QMAOperations::switchToSearchViewController, QMAOperations::deeplinking});
        }
    });
}

void QMAAppDelegateOperationQueueManager::addShowSubscriptionsOperationWithBlock(
    foundation::UniqueFunction<void()> block) {
    foundation::dispatchPreconditionOnMain(
        "QMAAppDelegateOperationQueueManager::addShowSubscriptionsOperationWithBlock");
    auto operation = namedBlockOperation(QMAOperations::showSubscriptions, std::move(block));
    std::weak_ptr<QMAAppDelegateOperationQueueManager> weak = weak_from_this();
    operation->setCompletionBlock([weak] {
        if (auto self = weak.lock()) self->removePendingOnMain({QMAOperations::showSubscriptions});
    });
    addOperation(operation);
    operationsCompleted_.insert(QMAOperations::showSubscriptions);
}

void QMAAppDelegateOperationQueueManager::addOnboardingOperationWithBlock(foundation::UniqueFunction<void()> block) {
    addOperation(namedBlockOperation(QMAOperations::onboarding, std::move(block)));
}

void QMAAppDelegateOperationQueueManager::addRatingOperationWithBlock(foundation::UniqueFunction<void()> block) {
    addOperation(namedBlockOperation(QMAOperations::rating, std::move(block)));
}

void QMAAppDelegateOperationQueueManager::reset() {
    foundation::dispatchPreconditionOnMain("QMAAppDelegateOperationQueueManager::reset");
    if (operationsCompleted_.contains(QMAOperations::deeplinking)) {
        queue_->addOperation(
            foundation::BlockOperation::create([run = switchToSearchViewControllerBlock()] { run(); }));
    }
    operationsCompleted_.clear();
}

}  // namespace quelmoapp
