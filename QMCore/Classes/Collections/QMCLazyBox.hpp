#pragma once
// A value computed once, on first demand, from the input of that demand; later
// demands get the stored value whatever their input. Concurrent first demands
// are serialised, so the computation runs at most once. The computation must
// not ask its own box for the value.

#include <functional>
#include <mutex>
#include <utility>
#include <variant>

namespace qmcore {

template <class Input, class Value>
struct QMCLazyValue {
    struct notComputed {
        std::function<Value(Input)> computation;
    };
    struct computed {
        Value value;
    };
    std::variant<notComputed, computed> state;
};

template <class Input, class Value>
class QMCLazyBox final {
public:
    explicit QMCLazyBox(std::function<Value(Input)> computation)
        : value_{typename QMCLazyValue<Input, Value>::notComputed{std::move(computation)}} {}
    QMCLazyBox(const QMCLazyBox&) = delete;
    QMCLazyBox& operator=(const QMCLazyBox&) = delete;

    Value value(Input input) {
        std::lock_guard lock(queue_);
        using Computed = typename QMCLazyValue<Input, Value>::computed;
        if (auto* pending = std::get_if<typename QMCLazyValue<Input, Value>::notComputed>(&value_.state)) {
            // Replacing the pending case releases the computation and what it captured.
            value_.state = Computed{pending->computation(std::move(input))};
        }
        return std::get<Computed>(value_.state).value;
    }

private:
    std::mutex queue_;
    QMCLazyValue<Input, Value> value_;
};

}  // namespace qmcore
