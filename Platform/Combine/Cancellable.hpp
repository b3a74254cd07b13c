#pragma once
// Cancellation handles of the reactive streams.

#include <memory>
#include <vector>

#include "Platform/Foundation/Function.hpp"

namespace combine {

class Cancellable {
public:
    virtual ~Cancellable() = default;
    /// Stops the activity and releases what it holds; idempotent, any thread.
    virtual void cancel() = 0;
};

/// Cancels what it holds when cancelled or released (whichever comes first,
/// once). Move-only; share it through a shared_ptr where several owners keep
/// one subscription alive.
class AnyCancellable {
public:
    AnyCancellable() = default;
    explicit AnyCancellable(foundation::UniqueFunction<void()> cancel);
    explicit AnyCancellable(std::shared_ptr<Cancellable> cancellable);
    AnyCancellable(AnyCancellable&& other) noexcept = default;
    AnyCancellable& operator=(AnyCancellable&& other) noexcept;
    AnyCancellable(const AnyCancellable&) = delete;
    AnyCancellable& operator=(const AnyCancellable&) = delete;
    ~AnyCancellable();

    void cancel();
    /// Moves this handle into `set`; it cancels when the set lets it go.
    void store(std::vector<AnyCancellable>& set);
    /// True until cancelled (an empty handle is false).
    explicit operator bool() const { return static_cast<bool>(cancel_); }

private:
    foundation::UniqueFunction<void()> cancel_;
};

}  // namespace combine
