/*
 * Free functions that act on the application object passed in: one sends an action, the other
 * searches the windows.
 */
#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIApplication+Extensions.hpp"

#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace qmuiutils {

void endEditing(uikit::UIApplication& application) {
    // Built on the first call, then reused and never deleted.
    static const uikit::Selector* const resign =
        new uikit::Selector(uikit::selector<&uikit::UIResponder::resignFirstResponder>("resignFirstResponder"));
    (void)application.sendAction(*resign, nullptr, nullptr, nullptr);
}

uikit::UIViewControllerPtr rootViewController(const uikit::UIApplication& application) {
    for (const auto& window : application.windows()) {
        // The search ends at this window even when its root controller is null.
        if (window->isKeyWindow()) return window->rootViewController();
    }
    return nullptr;
}

}  // namespace qmuiutils
