#include "Modules/Viewcraft/Sources/Button+MainActor.hpp"

#include <memory>
#include <utility>

#include "Platform/Foundation/Dispatch.hpp"

namespace viewcraft {

namespace {

// The plain action the framework's button fires: a task per firing that runs
// `action` on the main queue's next turn; nothing keeps or waits for it.
std::function<void()> mainActorFiring(MainActorAction action) {
    auto shared = std::make_shared<MainActorAction>(std::move(action));
    return [shared] {
        foundation::DispatchQueue::main()->async([shared] {
            if (*shared) (*shared)();
        });
    };
}

}  // namespace

declarativeui::AnyView Button(MainActorAction action, declarativeui::AnyView label) {
    return declarativeui::Button(std::move(label), mainActorFiring(std::move(action)));
}

declarativeui::AnyView Button(std::string_view titleKey, MainActorAction action) {
    return declarativeui::Button(titleKey, mainActorFiring(std::move(action)));
}

}  // namespace viewcraft
