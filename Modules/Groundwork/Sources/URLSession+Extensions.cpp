#include "Modules/Groundwork/Sources/URLSession+Extensions.hpp"

#include <mutex>
#include <string>

#include "Modules/Groundwork/Sources/SimpleError.hpp"

namespace groundwork {

namespace detail {

foundation::Result<DataAndResponse> dataTaskOutcome(std::optional<foundation::Data> data,
                                                    std::shared_ptr<const foundation::URLResponse> response,
                                                    foundation::ErrorPtr error) {
    if (data && response) return DataAndResponse(std::move(*data), std::move(response));
    if (error) return error;
    return SimpleError::make("Unknown error");
}

}  // namespace detail

namespace {

// The one shared state of a call: the registered data task, touched only on
// the actor's queue, so registration and cancellation never overlap.
class TaskActor final : public foundation::SerialActor {
public:
    TaskActor() : foundation::SerialActor("groundwork.data(for:)") {}
    std::shared_ptr<foundation::URLSessionDataTask> task;
};

// The cancellation-handler scope: ends (unregisters the stop callback) when
// the data task completes.
class CancellationScope {
public:
    void begin(foundation::StopCallback newCallback) {
        {
            std::lock_guard lock(mutex);
            if (!ended) {
                callback = std::move(newCallback);
                return;
            }
        }
        newCallback.reset();  // the task completed first: nothing left to cancel
    }
    void end() {
        foundation::StopCallback released;
        {
            std::lock_guard lock(mutex);
            ended = true;
            released = std::move(callback);
        }
        released.reset();  // outside the lock: it may wait for a running stop callback
    }

private:
    std::mutex mutex;
    bool ended = false;
    foundation::StopCallback callback;
};

}  // namespace

void data(const std::shared_ptr<foundation::URLSession>& session, const foundation::URLRequest& request,
          std::stop_token token, foundation::Completion<DataAndResponse> completion) {
    if (token.stop_requested()) {
        completion(foundation::cancellationError());
        return;
    }

    auto actor = std::make_shared<TaskActor>();
    auto scope = std::make_shared<CancellationScope>();
    foundation::Continuation<DataAndResponse> continuation("data(for:)", std::move(completion));

    // Registration is queued on the actor before the stop callback exists, so a
    // cancellation always finds the task registered.
    actor->perform([actor, scope, session, request, continuation] {
        auto task = session->dataTask(
            request, [actor, scope, continuation](std::optional<foundation::Data> body,
                                                  std::shared_ptr<const foundation::URLResponse> response,
                                                  foundation::ErrorPtr error) {
                scope->end();
                actor->perform([actor] { actor->task.reset(); });
                continuation.resume(detail::dataTaskOutcome(std::move(body), std::move(response), std::move(error)));
            });
        actor->task = task;
        task->resume();
    });

    scope->begin(foundation::StopCallback(token, [actor] {
        actor->perform([actor] {
            if (actor->task) actor->task->cancel();
        });
    }));
}

}  // namespace groundwork
