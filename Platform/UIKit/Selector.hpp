#pragma once
// Target-action: a selector names a method and knows how to call it on an
// object of the method's class. `uikit::selector<&Screen::didTapFilter>("didTapFilter:")`
// takes a method without arguments, with the sender (a shared_ptr or a raw
// pointer of any NSObject class), or with the sender and the event; its
// result, if any, is ignored. A selector whose class does not match the
// target does not call it, so an action sent along the responder chain goes
// to the first responder of that class.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "Platform/Foundation/ClassRegistry.hpp"

namespace uikit {

class UIEvent;

struct Selector {
    using Invoker = bool (*)(foundation::NSObject& target, const std::shared_ptr<foundation::NSObject>& sender,
                             UIEvent* event);
    using Acceptor = bool (*)(const foundation::NSObject& target);

    std::string name;
    Invoker invoker = nullptr;
    Acceptor acceptor = nullptr;

    /// Whether the target is of the method's class.
    bool accepts(const foundation::NSObject& target) const { return acceptor && acceptor(target); }
    /// Calls the method when the target accepts it; answers whether it did.
    bool invoke(foundation::NSObject& target, const std::shared_ptr<foundation::NSObject>& sender,
                UIEvent* event) const {
        return invoker && invoker(target, sender, event);
    }
    bool operator==(const Selector& other) const { return name == other.name; }
};

namespace detail {

template <class Parameter>
decltype(auto) selectorSenderArgument(const std::shared_ptr<foundation::NSObject>& sender) {
    using P = std::remove_cvref_t<Parameter>;
    if constexpr (std::is_pointer_v<P>) {
        return dynamic_cast<P>(sender.get());
    } else {
        using Pointee = typename P::element_type;
        return std::dynamic_pointer_cast<Pointee>(sender);
    }
}

template <auto Method>
struct SelectorThunk;

template <class T, class R, R (T::*Method)()>
struct SelectorThunk<Method> {
    using Class = T;
    static void call(T& t, const std::shared_ptr<foundation::NSObject>&, UIEvent*) { (t.*Method)(); }
};
template <class T, class R, R (T::*Method)() const>
struct SelectorThunk<Method> {
    using Class = T;
    static void call(T& t, const std::shared_ptr<foundation::NSObject>&, UIEvent*) { (t.*Method)(); }
};
template <class T, class R, class S, R (T::*Method)(S)>
struct SelectorThunk<Method> {
    using Class = T;
    static void call(T& t, const std::shared_ptr<foundation::NSObject>& sender, UIEvent*) {
        (t.*Method)(selectorSenderArgument<S>(sender));
    }
};
template <class T, class R, class S, R (T::*Method)(S, UIEvent*)>
struct SelectorThunk<Method> {
    using Class = T;
    static void call(T& t, const std::shared_ptr<foundation::NSObject>& sender, UIEvent* event) {
        (t.*Method)(selectorSenderArgument<S>(sender), event);
    }
};

}  // namespace detail

template <auto Method>
Selector selector(std::string_view name) {
    using Thunk = detail::SelectorThunk<Method>;
    using Class = typename Thunk::Class;
    Selector s;
    s.name = std::string(name);
    s.invoker = [](foundation::NSObject& target, const std::shared_ptr<foundation::NSObject>& sender, UIEvent* event) {
        auto* object = dynamic_cast<Class*>(&target);
        if (!object) return false;
        Thunk::call(*object, sender, event);
        return true;
    };
    s.acceptor = [](const foundation::NSObject& target) { return dynamic_cast<const Class*>(&target) != nullptr; };
    return s;
}

}  // namespace uikit
