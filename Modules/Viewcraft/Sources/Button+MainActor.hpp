#pragma once
// Buttons whose action runs on the main actor, in a task of its own: each
// firing returns at once and the action runs on a later turn of the main queue.

#include <string_view>

#include "Platform/DeclarativeUI/View.hpp"
#include "Platform/Foundation/Function.hpp"

namespace viewcraft {

/// The action as the main actor runs it; called once per firing.
using MainActorAction = std::function<void()>;

declarativeui::AnyView Button(MainActorAction action, declarativeui::AnyView label);
declarativeui::AnyView Button(std::string_view titleKey, MainActorAction action);

}  // namespace viewcraft
