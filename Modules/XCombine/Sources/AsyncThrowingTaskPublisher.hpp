#pragma once
// A publisher whose one value is the result of an asynchronous operation that
// may fail. Each subscription runs the operation anew, once per request, in a
// task on the shared pool: nothing runs before a request; a value arrives
// without a completion after it, a failure as a failure completion.
// cancel() stops the latest request's task (the operation sees its stop
// token); a second request replaces the stored task without cancelling it.
// Values and failures are delivered on the pool thread the operation ends on.

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include "Platform/Combine/Publisher.hpp"
#include "Platform/Foundation/Async.hpp"
#include "Platform/Foundation/Error.hpp"

namespace xcombine {

template <class Output>
class AsyncThrowingTaskPublisher final : public combine::Publisher<Output, foundation::ErrorPtr> {
public:
    /// The asynchronous operation: gets the task's stop token, ends the task with its completion.
    using Operation = std::function<void(std::stop_token, foundation::Completion<Output>)>;
    using Downstream = std::shared_ptr<combine::Subscriber<Output, foundation::ErrorPtr>>;

    explicit AsyncThrowingTaskPublisher(Operation operation) : operation_(std::move(operation)) {}
    static std::shared_ptr<AsyncThrowingTaskPublisher> create(Operation operation) {
        return combine::detail::makePublisherShared<AsyncThrowingTaskPublisher>(std::move(operation));
    }

    void receive(Downstream subscriber) override {
        auto subscription = std::make_shared<Subscription>(subscriber, operation_);
        subscriber->receiveSubscription(subscription);
    }

private:
    class Subscription final : public combine::Subscription, public std::enable_shared_from_this<Subscription> {
    public:
        Subscription(Downstream downstream, Operation operation)
            : downstream_(std::move(downstream)), operation_(std::move(operation)) {}

        void request(combine::Demand) override {
            // The running task holds the subscription, and through it the subscriber.
            // An earlier task is replaced, not stopped: it still delivers.
            task_ = foundation::Task<Output>::start(
                [self = this->shared_from_this()](std::stop_token token, foundation::Completion<Output> done) {
                    auto finish = [self, done = std::move(done)](foundation::Result<Output> result) mutable {
                        if (result) {
                            self->downstream_->receive(result.value());
                            done(std::move(result));
                        } else {
                            self->downstream_->receiveCompletion(
                                combine::Subscribers::Completion<foundation::ErrorPtr>::failure(result.error()));
                            done(std::move(result));
                        }
                    };
                    self->operation_(std::move(token),
                                     foundation::Completion<Output>(std::move(finish), "async task publisher"));
                });
        }
        void cancel() override {
            if (task_) task_->cancel();
        }

    private:
        Downstream downstream_;
        Operation operation_;
        // Written by request() and read by cancel(), which a subscriber calls from one thread at a time.
        std::shared_ptr<foundation::Task<Output>> task_;
    };

    Operation operation_;
};

}  // namespace xcombine
