#pragma once
// The dynamic properties of a custom view: State, Binding, ObservedObject and
// StateObject. A custom view lists them in `dynamicProperties()`; the
// evaluator attaches each, by its position in that list, to the storage of the
// view's node before it calls `body()`. Storage is created once per node (with
// the initial value of the view value that created the node) and dies with the
// node. A write or an observed will-change queues one coalesced update.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Platform/Combine/Cancellable.hpp"
#include "Platform/Combine/Published.hpp"

namespace declarativeui {

/// Opens an address the way the host does (the hosting controller asks the application).
struct OpenURLAction {
    std::function<void(const std::string&)> handler;
    void operator()(const std::string& url) const {
        if (handler) handler(url);
    }
};

/// Whether the view's screen is shown, and how to leave it (pop or dismiss).
struct PresentationMode {
    bool isPresented = false;
    std::function<void()> dismissAction;
    void dismiss() const {
        if (dismissAction) dismissAction();
    }
};

/// The values a graph hands down to every view.
struct EnvironmentValues {
    OpenURLAction openURL;
    PresentationMode presentationMode;
};

namespace detail {

/// What a node keeps for one dynamic property.
class DynamicPropertyStorage {
public:
    virtual ~DynamicPropertyStorage() = default;
};

/// The node a view's properties are being attached to (implemented by the evaluator).
class AttachContext {
public:
    virtual ~AttachContext() = default;
    virtual std::shared_ptr<DynamicPropertyStorage>& storageSlot(std::size_t index) = 0;
    /// Queues an update of the node's graph; does nothing once the node is gone.
    virtual std::function<void()> invalidator() = 0;
    virtual const EnvironmentValues& environment() const = 0;
};

[[noreturn]] void dynamicPropertyTypeMismatch(std::size_t index);
[[noreturn]] void stateUsedOutsideNode();

/// Keeps one object's will-change subscription for a node.
class ObservationStorage final : public DynamicPropertyStorage {
public:
    /// Subscribes to `object` unless it is the one observed already.
    void observe(const std::shared_ptr<combine::ObservableObject>& object, std::function<void()> invalidate);
    std::shared_ptr<combine::ObservableObject> owned;  // a StateObject's object

private:
    const combine::ObservableObject* observed_ = nullptr;
    combine::AnyCancellable subscription_;
};

ObservationStorage& observationSlot(AttachContext& context, std::size_t index);

template <class T>
struct StateBox final : DynamicPropertyStorage {
    T value;
    std::function<void()> invalidate;
    explicit StateBox(T initial) : value(std::move(initial)) {}
};

}  // namespace detail

/// A read-write reference to a value owned elsewhere.
template <class T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }
    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }
    void attach(detail::AttachContext&, std::size_t) {}

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

/// A value owned by the view's node.
template <class T>
class State {
public:
    State(T initial) : initial_(std::move(initial)) {}  // NOLINT(implicit)

    const T& get() const { return box_ ? box_->value : initial_; }
    /// An equal value changes nothing; another one queues an update.
    void set(T value) const {
        if (!box_) detail::stateUsedOutsideNode();
        if constexpr (std::equality_comparable<T>) {
            if (box_->value == value) return;
        }
        box_->value = std::move(value);
        if (box_->invalidate) box_->invalidate();
    }
    Binding<T> binding() const {
        if (!box_) detail::stateUsedOutsideNode();
        auto box = box_;
        State copy = *this;
        return Binding<T>([box] { return box->value; }, [copy](T value) { copy.set(std::move(value)); });
    }

    void attach(detail::AttachContext& context, std::size_t index) {
        auto& slot = context.storageSlot(index);
        if (!slot) {
            auto box = std::make_shared<detail::StateBox<T>>(initial_);
            box->invalidate = context.invalidator();
            slot = box;
        }
        box_ = std::dynamic_pointer_cast<detail::StateBox<T>>(slot);
        if (!box_) detail::dynamicPropertyTypeMismatch(index);
    }

private:
    T initial_;
    std::shared_ptr<detail::StateBox<T>> box_;
};

/// A value of the environment, read when the view is evaluated.
template <class T>
class Environment {
public:
    explicit Environment(T EnvironmentValues::*key) : key_(key) {}
    const T& get() const { return value_; }
    const T* operator->() const { return &value_; }
    void attach(detail::AttachContext& context, std::size_t) { value_ = context.environment().*key_; }

private:
    T EnvironmentValues::*key_;
    T value_{};
};

/// The focus of the view's text fields: which one (or whether one) has it.
template <class T>
using FocusState = State<T>;

/// An object owned elsewhere whose will-change re-evaluates the view.
template <class T>
class ObservedObject {
public:
    ObservedObject(std::shared_ptr<T> object) : object_(std::move(object)) {}  // NOLINT(implicit)
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    const std::shared_ptr<T>& get() const { return object_; }
    void attach(detail::AttachContext& context, std::size_t index) {
        detail::observationSlot(context, index).observe(object_, context.invalidator());
    }

private:
    std::shared_ptr<T> object_;
};

/// An object the node creates once (from the first view value's factory) and owns.
template <class T>
class StateObject {
public:
    StateObject(std::function<std::shared_ptr<T>()> make) : make_(std::move(make)) {}  // NOLINT(implicit)
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    const std::shared_ptr<T>& get() const { return object_; }
    void attach(detail::AttachContext& context, std::size_t index) {
        auto& storage = detail::observationSlot(context, index);
        if (!storage.owned) storage.owned = make_();
        object_ = std::static_pointer_cast<T>(storage.owned);
        storage.observe(storage.owned, context.invalidator());
    }

private:
    std::function<std::shared_ptr<T>()> make_;
    std::shared_ptr<T> object_;
};

}  // namespace declarativeui
