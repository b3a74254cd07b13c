/*
 * Wraps a cancel action so that it runs at most once, whether through a call, destruction or
 * replacement by assignment.
 */
#include "Platform/Combine/Cancellable.hpp"

namespace combine {

AnyCancellable::AnyCancellable(foundation::UniqueFunction<void()> cancel) : cancel_(std::move(cancel)) {}

AnyCancellable::AnyCancellable(std::shared_ptr<Cancellable> cancellable) {
    // A null pointer leaves the handle empty.
    if (cancellable) cancel_ = [cancellable = std::move(cancellable)] { cancellable->cancel(); };
}

AnyCancellable& AnyCancellable::operator=(AnyCancellable&& other) noexcept {
    if (this != &other) {
        cancel();
        cancel_ = std::move(other.cancel_);
    }
    return *this;
}

AnyCancellable::~AnyCancellable() { cancel(); }

void AnyCancellable::cancel() {
    // Emptied before the action runs, so an action that cancels this handle again finds nothing to
    // do.
    foundation::UniqueFunction<void()> cancel = std::move(cancel_);
    cancel_ = nullptr;
    if (cancel) cancel();
}

void AnyCancellable::store(std::vector<AnyCancellable>& set) { set.push_back(std::move(*this)); }

}  // namespace combine
