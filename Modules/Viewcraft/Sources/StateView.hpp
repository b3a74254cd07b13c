#pragma once
// A view that owns one state value and hands a binding to it to its content,
// so components that take a binding can be shown without a parent that owns
// the value.

#include <functional>
#include <tuple>
#include <utility>

#include "Platform/DeclarativeUI/View.hpp"

namespace viewcraft {

template <class Value>
struct StateView {
    declarativeui::State<Value> state;
    std::function<declarativeui::AnyView(declarativeui::Binding<Value>)> content;

    /// `state` seeds the held value only when the view's node is first created.
    StateView(Value state, std::function<declarativeui::AnyView(declarativeui::Binding<Value>)> content)
        : state(std::move(state)), content(std::move(content)) {}

    auto dynamicProperties() { return std::tie(state); }
    declarativeui::AnyView body() const { return content(state.binding()); }
};

}  // namespace viewcraft
