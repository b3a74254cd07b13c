/*
 * Keeps the application's categories, delegate, waiting requests and delivered notifications, and
 * passes whatever is due to UNNotificationSystem::present on the main queue. A request with a time
 * trigger waits in pending_ while a main-queue timer runs; fire then looks it up by identifier and
 * generation. The mutex guards the lists and the delegate, and is released before handlers or the
 * notification system are called. Completion handlers of the asynchronous getters, of add and of
 * permission requests run on the serial queue_, in the order they were queued.
 */
#include "Platform/UserNotifications/UNUserNotificationCenter.hpp"

#include <algorithm>
#include <atomic>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "Platform/UserNotifications/UNNotificationSystem.hpp"

namespace usernotifications {

UNNotificationTrigger UNNotificationTrigger::timeIntervalTrigger(foundation::TimeInterval seconds, bool repeats) {
    // The platform refuses these outright: a programming error, not a runtime condition.
    if (seconds <= 0) foundation::fatalError("UNTimeIntervalNotificationTrigger needs a time interval above 0");
    // The 60 s minimum applies to repeating triggers alone: 5 s once is accepted, 5 s repeating
    // stops the program, and exactly 60 s repeating is accepted.
    if (repeats && seconds < 60) foundation::fatalError("A repeating UNTimeIntervalNotificationTrigger needs at least 60 s");
    return {Kind::timeInterval, seconds, repeats};
}

// Copies of a UNCallOnceHandler share one State, so calling any copy uses up the single call for
// all of them.
struct UNCallOnceHandler::State {
    std::string name;
    foundation::UniqueFunction<void()> handler;
    std::atomic<bool> called{false};
};

UNCallOnceHandler::UNCallOnceHandler(std::string name, foundation::UniqueFunction<void()> handler)
    : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->handler = std::move(handler);
}

void UNCallOnceHandler::operator()() {
    // The exchange sets the flag and reads its old value in one step, so of two simultaneous
    // callers exactly one sees false and goes on.
    if (state_->called.exchange(true)) foundation::fatalError(state_->name + " called more than once");
    // Moving the handler out first means that what it captured is released when this call ends,
    // not when the last copy of the object goes.
    auto handler = std::move(state_->handler);
    if (handler) handler();
}

// Already true while the handler is still running, because the flag is set before the handler
// starts.
bool UNCallOnceHandler::wasCalled() const { return state_->called.load(); }

void UNUserNotificationCenterDelegate::userNotificationCenterWillPresent(
    const std::shared_ptr<UNUserNotificationCenter>&, const UNNotification&,
    foundation::UniqueFunction<void(UNNotificationPresentationOptions)> completionHandler) {
    completionHandler(UNNotificationPresentationOptionNone);
}

void UNUserNotificationCenterDelegate::userNotificationCenterDidReceive(const std::shared_ptr<UNUserNotificationCenter>&,
                                                                        const UNNotificationResponse&,
                                                                        UNCallOnceHandler completionHandler) {
    // An override takes over this duty: the completion has to be called there, once.
    completionHandler();
}

UNUserNotificationCenter::UNUserNotificationCenter()
    : queue_(foundation::DispatchQueue::serial("UNUserNotificationCenter", foundation::QualityOfService::utility)) {}

const std::shared_ptr<UNUserNotificationCenter>& UNUserNotificationCenter::currentNotificationCenter() {
    // The constructor is private, hence `new` in place of make_shared. The shared_ptr is needed
    // for the shared_from_this calls in add, schedule and the getters.
    static auto* center = new std::shared_ptr<UNUserNotificationCenter>(new UNUserNotificationCenter());  // never destroyed
    return *center;
}

std::shared_ptr<UNUserNotificationCenterDelegate> UNUserNotificationCenter::delegate() const {
    std::lock_guard lock(mutex_);
    // The centre does not own its delegate: this gives null once the application has released it,
    // and the returned pointer keeps it alive while the caller uses it.
    return delegate_.lock();
}

void UNUserNotificationCenter::setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void UNUserNotificationCenter::requestAuthorization(
    UNAuthorizationOptions options,
    foundation::UniqueFunction<void(bool granted, foundation::ErrorPtr error)> completionHandler) {
    queue_->async([options, completionHandler = std::move(completionHandler)]() mutable {
        // The request is answered on the queue, not in the caller, so requests are handled one
        // after another. It is made even when no completion handler was given.
        auto answer = UNNotificationSystem::shared().answerAuthorizationRequest(options);
        if (completionHandler) completionHandler(answer.granted, answer.error);
    });
}

void UNUserNotificationCenter::getNotificationSettings(
    foundation::UniqueFunction<void(UNNotificationSettings)> completionHandler) {
    queue_->async([completionHandler = std::move(completionHandler)]() mutable {
        // Settings are read when the block runs, so they already reflect a permission request
        // queued before this call.
        completionHandler(UNNotificationSystem::shared().settings());
    });
}

void UNUserNotificationCenter::setNotificationCategories(std::vector<UNNotificationCategory> categories) {
    std::vector<UNNotificationCategory> unique;
    for (auto& category : categories) {
        // A repeated identifier overwrites the kept entry in place, so the position of the first
        // and the content of the last survive: A1, B, A2 becomes A2, B. The list is built before
        // the lock is taken, and the old categories are replaced as a whole.
        auto same = std::find_if(unique.begin(), unique.end(),
                                 [&](const auto& kept) { return kept.identifier == category.identifier; });
        if (same != unique.end()) {
            *same = std::move(category);
        } else {
            unique.push_back(std::move(category));
        }
    }
    std::lock_guard lock(mutex_);
    categories_ = std::move(unique);
}

std::vector<UNNotificationCategory> UNUserNotificationCenter::notificationCategories() const {
    std::lock_guard lock(mutex_);
    return categories_;
}

void UNUserNotificationCenter::getNotificationCategories(
    foundation::UniqueFunction<void(std::vector<UNNotificationCategory>)> completionHandler) {
    auto self = shared_from_this();
    queue_->async([self, completionHandler = std::move(completionHandler)]() mutable {
        // The list is taken when the block runs, so changes made after the call but before that
        // moment are included.
        completionHandler(self->notificationCategories());
    });
}

// Three outcomes: an empty identifier stores and shows nothing and yields an error; no trigger or
// a push trigger goes straight to presentation; a time trigger goes to pending_. The completion
// reports that the request was accepted or refused, and does not wait for it to be shown.
void UNUserNotificationCenter::add(UNNotificationRequest request,
                                   foundation::UniqueFunction<void(foundation::ErrorPtr)> completionHandler) {
    auto self = shared_from_this();
    foundation::ErrorPtr error;
    if (request.identifier.empty()) {
        error = makeUNError(UNErrorCode::notificationInvalidNoContent, "A notification request needs an identifier");
    } else if (!request.trigger || request.trigger->kind == UNNotificationTrigger::Kind::push) {
        // Shown at once: a request of the same identifier that was waiting is replaced.
        removePendingNotificationRequests({request.identifier});
        // The date is the moment of adding, not of presentation, which happens in a later turn of
        // the main queue even when add is called on the main thread.
        UNNotification notification{std::move(request), foundation::Clock::current().now()};
        foundation::DispatchQueue::main()->async(
            [notification = std::move(notification)]() mutable { UNNotificationSystem::shared().present(notification); });
    } else {
        // Identifier and delay are copied first because the request is moved into pending_ below,
        // while schedule still needs both.
        auto identifier = request.identifier;
        auto delay = request.trigger->timeInterval;
        std::uint64_t generation = 0;
        {
            // Removing the old request and storing the new one under a single lock keeps at most
            // one waiting entry per identifier, and no reader sees the gap between them.
            std::lock_guard lock(mutex_);
            std::erase_if(pending_, [&](const auto& entry) { return entry.request.identifier == identifier; });
            generation = nextGeneration_++;
            pending_.push_back({std::move(request), generation});
        }
        schedule(identifier, generation, delay);
    }
    if (!completionHandler) return;
    queue_->async([completionHandler = std::move(completionHandler), error]() mutable { completionHandler(error); });
}

void UNUserNotificationCenter::schedule(const std::string& identifier, std::uint64_t generation,
                                        foundation::TimeInterval delay) {
    // A weak reference, so a waiting timer does not keep the centre alive. Timers are not
    // cancelled when a request is removed; they still run, and fire finds nothing to do.
    std::weak_ptr<UNUserNotificationCenter> weakSelf = shared_from_this();
    foundation::DispatchQueue::main()->asyncAfter(delay, [weakSelf, identifier, generation] {
        if (auto self = weakSelf.lock()) self->fire(identifier, generation);
    });
}

// Main thread: a waiting request's time came. A removed or replaced request has
// another generation (or none) and is left alone.
void UNUserNotificationCenter::fire(const std::string& identifier, std::uint64_t generation) {
    std::optional<UNNotificationRequest> due;
    {
        std::lock_guard lock(mutex_);
        // Both parts must match. If "a" is added twice with generations 1 and 2, the first timer
        // looks for generation 1, finds none and returns, and the second shows the new request at
        // its own time.
        auto entry = std::find_if(pending_.begin(), pending_.end(), [&](const auto& pending) {
            return pending.request.identifier == identifier && pending.generation == generation;
        });
        if (entry == pending_.end()) return;
        // Copied, not moved, because a repeating request stays in pending_ for its next turn.
        due = entry->request;
        if (!entry->request.trigger->repeats) pending_.erase(entry);
    }
    // The same generation is reused, so removing or replacing the request also ends the repetition
    // at its next timer. This must come before the presentation, which moves `due` away.
    if (due->trigger->repeats) schedule(identifier, generation, due->trigger->timeInterval);
    UNNotificationSystem::shared().present(UNNotification{std::move(*due), foundation::Clock::current().now()});
}

std::vector<UNNotificationRequest> UNUserNotificationCenter::pendingNotificationRequests() const {
    std::lock_guard lock(mutex_);
    std::vector<UNNotificationRequest> requests;
    // Requests come in the order they were added; a replaced one counts as new and stands at the
    // end.
    for (const auto& entry : pending_) requests.push_back(entry.request);
    return requests;
}

void UNUserNotificationCenter::getPendingNotificationRequests(
    foundation::UniqueFunction<void(std::vector<UNNotificationRequest>)> completionHandler) {
    auto self = shared_from_this();
    queue_->async([self, completionHandler = std::move(completionHandler)]() mutable {
        completionHandler(self->pendingNotificationRequests());
    });
}

// Takes the mutex itself, so it must not be called with mutex_ held. Unknown identifiers are
// ignored.
void UNUserNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    std::erase_if(pending_, [&](const auto& entry) {
        return std::find(identifiers.begin(), identifiers.end(), entry.request.identifier) != identifiers.end();
    });
}

void UNUserNotificationCenter::removeAllPendingNotificationRequests() {
    std::lock_guard lock(mutex_);
    // nextGeneration_ is not reset, so timers left over from cleared requests cannot match a
    // request added later under the same identifier.
    pending_.clear();
}

std::vector<UNNotification> UNUserNotificationCenter::deliveredNotifications() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

void UNUserNotificationCenter::getDeliveredNotifications(
    foundation::UniqueFunction<void(std::vector<UNNotification>)> completionHandler) {
    auto self = shared_from_this();
    queue_->async([self, completionHandler = std::move(completionHandler)]() mutable {
        completionHandler(self->deliveredNotifications());
    });
}

void UNUserNotificationCenter::removeDeliveredNotifications(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    // Each delivered notification with a listed identifier goes, while a waiting request of that
    // identifier stays scheduled.
    std::erase_if(delivered_, [&](const auto& notification) {
        return std::find(identifiers.begin(), identifiers.end(), notification.request.identifier) != identifiers.end();
    });
}

void UNUserNotificationCenter::removeAllDeliveredNotifications() {
    std::lock_guard lock(mutex_);
    // Waiting requests are untouched, so a repeating one can still be presented after this.
    delivered_.clear();
}

}  // namespace usernotifications
