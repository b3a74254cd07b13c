#pragma once
// Objects built from a declarative scheme. A scheme is a value whose members
// are nodes; a node makes one object (its instance) and may configure it once
// everything made with it exists. A supplier resolves the members of one
// scheme value: it makes instances on demand, lets a node ask the same
// supplier for what it depends on, shares an instance among all who ask for
// it while somebody holds it (the registry holds instances weakly), runs the
// configuration steps only after the outermost request has finished,
// dependencies first, and stops a runaway nesting (a dependency cycle) at
// 999 resolutions in progress.
//
//   struct AppScheme : construct::Scheme<AppScheme> {
//       construct::SchemeNode<AppScheme, Service> service{[](auto&) { return std::make_shared<Service>(); }};
//   };
//   auto service = AppScheme().construct(&AppScheme::service);
//
// A supplier is used from one thread at a time, and lives in a shared pointer
// (nodes that keep it take supplier.shared_from_this()).
//
// Steps run from inside a configuration step: a resolution started there is
// an outermost one of its own and runs its own steps when it finishes; the
// steps still pending from the outer request run after it, each once.

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Modules/Construct/Sources/Construct/KeyPath.hpp"
#include "Platform/Foundation/Function.hpp"

namespace construct {

/// The parameters of a scheme that has none.
struct Void {
    constexpr bool operator==(const Void&) const = default;
};

template <class S>
class Supplier;

/// What a node of scheme `N::SchemeType` offers: making its instance (given the supplier and
/// the key path of the member that holds it) and the deferred configuration step.
template <class N>
concept SchemeNodeProtocol = requires {
    typename N::SchemeType;
    typename N::Instance;
}
&&requires(const N& node, Supplier<typename N::SchemeType>& supplier, const AnyKeyPath& id,
           const std::shared_ptr<typename N::Instance>& instance) {
    { node.instantiate(supplier, id) } -> std::convertible_to<std::shared_ptr<typename N::Instance>>;
    node.configure(instance, supplier);
};

/// The base of scheme types (`struct AppScheme : Scheme<AppScheme>`). A scheme with
/// parameters names their type and offers `Parameters parameters() const`; one without
/// has the empty value.
template <class Derived, class ParametersType = Void>
class Scheme {
public:
    using Parameters = ParametersType;

    Parameters parameters() const requires std::is_same_v<ParametersType, Void> { return {}; }

    /// The instance of the member at `keyPath`, made by a new supplier over a copy of this
    /// scheme: instances are shared within one construction, never between two.
    template <SchemeNodeProtocol Node>
    std::shared_ptr<typename Node::Instance> construct(Node Derived::*keyPath) const;
};

/// The general node: two functions, the second defaulting to a step that does nothing.
template <class S, class InstanceType>
struct SchemeNode {
    using SchemeType = S;
    using Instance = InstanceType;

    std::function<std::shared_ptr<Instance>(Supplier<S>&)> instantiateFunction;
    std::function<void(const std::shared_ptr<Instance>&, Supplier<S>&)> configureFunction;

    SchemeNode(std::function<std::shared_ptr<Instance>(Supplier<S>&)> instantiate,
               std::function<void(const std::shared_ptr<Instance>&, Supplier<S>&)> configure = nullptr)
        : instantiateFunction(std::move(instantiate)), configureFunction(std::move(configure)) {}

    /// Ignores `id`.
    std::shared_ptr<Instance> instantiate(Supplier<S>& supplier, const AnyKeyPath& /*id*/) const {
        return instantiateFunction(supplier);
    }
    void configure(const std::shared_ptr<Instance>& instance, Supplier<S>& supplier) const {
        if (configureFunction) configureFunction(instance, supplier);
    }
};

namespace detail {

/// The bookkeeping of a supplier, compiled once: the weak registry, the nesting and the
/// pending configuration steps.
class SupplierCore {
public:
    /// At most this many resolutions are in progress at once.
    static constexpr int maximumNesting = 999;

    SupplierCore() = default;
    SupplierCore(const SupplierCore&) = delete;
    SupplierCore& operator=(const SupplierCore&) = delete;

    /// Resolutions in progress.
    int stackHeight() const { return stackHeight_; }
    /// Configuration steps waiting for the outermost resolution to finish.
    std::size_t pendingConfigurationCount() const { return configurations_.size(); }

protected:
    /// The live instance registered for `key`, else null.
    std::shared_ptr<void> registeredInstance(const AnyKeyPath& key);
    /// Raises the nesting; stops the program above the maximum.
    void beginResolution();
    /// Registers `instance`, queues its configuration step and lowers the nesting; when the
    /// outermost resolution has finished, runs the queued steps in order.
    void finishResolution(const AnyKeyPath& key, std::shared_ptr<void> instance,
                          foundation::UniqueFunction<void()> configuration);

private:
    std::unordered_map<AnyKeyPath, std::weak_ptr<void>> registry_;
    std::vector<foundation::UniqueFunction<void()>> configurations_;
    int stackHeight_ = 0;
};

}  // namespace detail

template <class S>
class Supplier final : public std::enable_shared_from_this<Supplier<S>>, public detail::SupplierCore {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    /// A supplier over its own copy of `scheme`, with an empty registry.
    static std::shared_ptr<Supplier> create(S scheme) {
        return std::make_shared<Supplier>(Passkey(), std::move(scheme));
    }
    Supplier(Passkey, S scheme) : scheme_(std::move(scheme)) {}

    const S& scheme() const { return scheme_; }
    typename S::Parameters parameters() const { return scheme_.parameters(); }

    /// The instance of the member at `keyPath`: the live one when the registry holds it,
    /// else a new one made by the member's node.
    template <SchemeNodeProtocol Node>
    requires std::is_same_v<typename Node::SchemeType, S> std::shared_ptr<typename Node::Instance> object(
        Node S::*keyPath) {
        using Instance = typename Node::Instance;
        const AnyKeyPath key(keyPath);
        if (auto live = registeredInstance(key)) return std::static_pointer_cast<Instance>(std::move(live));
        beginResolution();
        std::shared_ptr<Instance> instance = (scheme_.*keyPath).instantiate(*this, key);
        finishResolution(key, instance, [this, keyPath, instance] { (scheme_.*keyPath).configure(instance, *this); });
        return instance;
    }
    /// Member lookup: the same as object(keyPath).
    template <SchemeNodeProtocol Node>
    requires std::is_same_v<typename Node::SchemeType, S> std::shared_ptr<typename Node::Instance>
    operator[](Node S::*keyPath) { return object(keyPath); }

private:
    S scheme_;
};

template <class Derived, class ParametersType>
template <SchemeNodeProtocol Node>
std::shared_ptr<typename Node::Instance> Scheme<Derived, ParametersType>::construct(Node Derived::*keyPath) const {
    auto supplier = Supplier<Derived>::create(static_cast<const Derived&>(*this));
    return supplier->object(keyPath);
}

}  // namespace construct
